// Tests of the entry flow: the machine-readable reports on standard output, the JUnit file beside
// any report, and the errors that stop a run before its first test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/entry/run_flow.hpp"
#include "runner/execution/failure.hpp"
#include "runner/report/junit_file.hpp"
#include "selftest/support/ordinary_user.hpp"
#include "selftest/support/process_settings.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/target_system.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

namespace fs = std::filesystem;
using selftest::ScopedEnv;

// Counts the test bodies that were entered, whether they pass or fail. Tests of early errors set
// it to 0 first and expect 0 afterwards, which shows that the run stopped before its first test.
std::atomic<int> g_runs{0};
void passes(const void* /*context*/) {
  ++g_runs;
}
void fails(const void* /*context*/) {
  ++g_runs;
  // The quotes and the vertical tab are there for the writers: JSON must escape both, and XML 1.0
  // does not allow that control character at all.
  fail("failed \"here\"\x0B");
}

TestEntry entry(std::string_view name, void (*function)(const void*)) {
  return test_support::function_entry(name, function, "selftest/run_entry_test.cpp", 3);
}

// One passing and one failing test, so a run of the whole table ends with status 101. Tests that
// need status 0 filter down to a_passes.
const std::vector<TestEntry> kTable = {entry("a_passes", passes), entry("b_fails", fails)};

struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs the table with both output streams captured. The process settings are taken up inside this
// call, so a test must set its environment variables before it. Reading a captured text also ends
// that capture, which leaves the streams free for the next call in a loop.
Ran run_capturing(const RunOptions& options) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Ran ran;
  ran.status = run_with_options(selftest::with_process_settings(options), kTable);
  ran.err = ::testing::internal::GetCapturedStderr();
  ran.out = ::testing::internal::GetCapturedStdout();
  return ran;
}

RunOptions one_thread(ReportFormat format) {
  RunOptions options;
  options.format = format;
  // One thread keeps the order of the tests fixed, which the comparisons of whole outputs rely on.
  options.test_threads = 1;
  return options;
}

// A terse run of the passing test alone.
Ran run_passing_test() {
  RunOptions options = one_thread(ReportFormat::Terse);
  options.filters = {"a_passes"};
  return run_capturing(options);
}

// Gives each test a private folder and an environment without the variables that would change a
// run. The ScopedEnv members are built before SetUp and destroyed after TearDown, so they cover
// the whole test; a test that needs one of the variables sets it with a ScopedEnv of its own on
// top.
class RunEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("gz_run_entry_test_" + std::to_string(platform::os_random_u64().value_or(0)));
    ASSERT_FALSE(platform::create_private_directory(folder_));
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The order of a directory listing is not specified, so callers compare the result with one name
  // at most or check that it is empty.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(folder_)) {
      names.push_back(file.path().filename().string());
    }
    return names;
  }
  fs::path folder_;
  ScopedEnv no_junit_file_{"GOLDEN_TEST_JUNIT_PATH", std::nullopt};
  ScopedEnv no_tests_pass_{"GOLDEN_TEST_NO_TESTS", std::nullopt};
  // An outside runner's files: none of them is made by these runs.
  ScopedEnv no_xml_file_{"XML_OUTPUT_FILE", std::nullopt};
  ScopedEnv no_status_file_{"TEST_SHARD_STATUS_FILE", std::nullopt};
  ScopedEnv no_exit_marker_{"TEST_PREMATURE_EXIT_FILE", std::nullopt};
};

TEST_F(RunEntryTest, JsonFormatWritesTheEventStream) {
  const Ran ran = run_capturing(one_thread(ReportFormat::Json));
  EXPECT_EQ(ran.status, 101);
  // Matched against the whole output, so an extra line would fail. The thread number, the panic's
  // position and the run time are left open because they vary. After the message, [^"]* lets a
  // further note follow but no bare quote, which would end the JSON string too early.
  const std::regex expected(
      R"(\{ "type": "suite", "event": "started", "test_count": 2 \}
\{ "type": "test", "event": "started", "name": "a_passes" \}
\{ "type": "test", "name": "a_passes", "event": "ok" \}
\{ "type": "test", "event": "started", "name": "b_fails" \}
\{ "type": "test", "name": "b_fails", "event": "failed", "stdout": "\\nthread 'b_fails' \(\d+\) panicked at [^"]+:\d+:\d+:\\nfailed \\"here\\"\\u000b\\n[^"]*" \}
\{ "type": "suite", "event": "failed", "passed": 1, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": [0-9.]+ \}
)");
  EXPECT_TRUE(std::regex_match(ran.out, expected)) << ran.out;
  EXPECT_EQ(ran.err, "");
}

TEST_F(RunEntryTest, JunitFormatWritesOneLine) {
  const Ran ran = run_capturing(one_thread(ReportFormat::Junit));
  EXPECT_EQ(ran.status, 101);
  EXPECT_TRUE(ran.out.starts_with(
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" package="test" id="0" errors="0" failures="1" tests="2" skipped="0" ><testcase classname="integration" name="a_passes" time="0"/><testcase classname="integration" name="b_fails" time="0"><failure type="assert"/><system-out><![CDATA[]]>&#xA;<![CDATA[thread 'b_fails' ()"))
      << ran.out;
  // The forbidden vertical tab became text; the one-time note may have gone to an earlier test.
  EXPECT_NE(ran.out.find("failed \"here\"#x0B]]>&#xA;"), std::string::npos) << ran.out;
  EXPECT_TRUE(
      ran.out.ends_with("]]>&#xA;<![CDATA[]]></system-out></testcase>"
                        "<system-out/><system-err/></testsuite></testsuites>\n"))
      << ran.out;
  // Line breaks inside the captured output are written as &#xA; between CDATA sections, so the one
  // real line break is the one that ends the document.
  EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1);
}

TEST_F(RunEntryTest, JunitFileBesideThePrettyReportWithMeasuredTimes) {
  const fs::path target = folder_ / "junit.xml";
  // The older content must be gone afterwards: the checks below want a document that begins with
  // the XML declaration.
  ASSERT_TRUE(platform::write_file(target, "an older file").has_value());
  const ScopedEnv junit_path("GOLDEN_TEST_JUNIT_PATH", platform::path_text(target));
  const Ran ran = run_capturing(one_thread(ReportFormat::Pretty));
  EXPECT_EQ(ran.status, 101);
  EXPECT_TRUE(ran.out.starts_with("\nrunning 2 tests\ntest a_passes ... ok\n")) << ran.out;
  const auto document = platform::read_file(target);
  ASSERT_TRUE(document.has_value());
  EXPECT_TRUE(document->starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"));
  EXPECT_TRUE(document->ends_with("</testsuites>\n"));
  // Real durations, although the run reports no times.
  EXPECT_EQ(document->find(R"(name="a_passes" time="0"/>)"), std::string::npos) << *document;
  EXPECT_NE(document->find(R"(<testcase classname="integration" name="a_passes" time=")"),
            std::string::npos);
  // The finished document is the single file left: no temporary remains beside it.
  EXPECT_EQ(files(), std::vector<std::string>{"junit.xml"});
}

TEST_F(RunEntryTest, UnwritableJunitFileStopsTheRunBeforeAnyTest) {
  // Two ways for the file to be impossible: its folder does not exist, or the path is itself a
  // folder.
  for (const fs::path& target : {folder_ / "missing" / "junit.xml", folder_}) {
    SCOPED_TRACE(target.string());
    const ScopedEnv junit_path("GOLDEN_TEST_JUNIT_PATH", platform::path_text(target));
    g_runs = 0;
    const Ran ran = run_capturing(one_thread(ReportFormat::Pretty));
    EXPECT_EQ(ran.status, 101);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.starts_with("error: io error when listing tests: ")) << ran.err;
    EXPECT_EQ(g_runs, 0);
  }
  // The failed attempts must not leave a temporary behind in the folder either.
  EXPECT_TRUE(files().empty());
}

TEST_F(RunEntryTest, AJunitTemporaryThatCannotBeRemovedIsNamedWithTheSystemsReason) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a folder closed to writing is POSIX's way of keeping a file";
  }
  // Made while the folder can still be written to, so that there is a temporary whose removal can
  // then fail.
  auto file = JunitFile::create(folder_ / "junit.xml");
  ASSERT_TRUE(file.has_value()) << detailed(file.error());
  std::string note;
  {
    const selftest::OrdinaryUser user(folder_);
    // On POSIX, removing a file needs write permission on its folder, not on the file. Root is not
    // held back by this, hence the ordinary user above.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    ::testing::internal::CaptureStderr();
    file->reset();  // not committed: the temporary goes
    note = ::testing::internal::GetCapturedStderr();
    // Given back before the folder is listed, and so that TearDown can delete what is left in it.
    fs::permissions(folder_, fs::perms::owner_all);
  }
  // The name of the temporary is not known beforehand. It is read from the folder, and the message
  // must then name that very file.
  const std::vector<std::string> left = files();
  ASSERT_EQ(left.size(), 1U);
  EXPECT_EQ(note, "could not remove temporary file: at path \"" +
                      platform::path_text(folder_ / left[0]) +
                      "\": Permission denied (os error 13, kind permission denied)\n");
}

struct UnwritableFileCase {
  const char* name;
  bool junit;    // GOLDEN_TEST_JUNIT_PATH, else --logfile
  bool listing;  // --list, else a run
  bool folder;   // the path names a folder, else a file in a missing folder
};

TEST_F(RunEntryTest, AFileThatCannotBeMadeStopsWithTheSystemsWholeError) {
  const UnwritableFileCase cases[] = {
      {"log file in a missing folder, run", false, false, false},
      {"log file on a folder, run", false, false, true},
      {"log file in a missing folder, listing", false, true, false},
      {"log file on a folder, listing", false, true, true},
      {"JUnit file in a missing folder", true, false, false},
      {"JUnit file on a folder", true, false, true},
  };
  for (const UnwritableFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.folder ? folder_ : folder_ / "missing" / "out.txt";
    RunOptions options = one_thread(ReportFormat::Pretty);
    options.list = c.listing;
    // Exactly one of the two settings carries the bad path: the option here, or the variable
    // below, which stays unset in the log file cases.
    if (!c.junit) options.logfile = platform::path_text(path);
    const ScopedEnv junit_path("GOLDEN_TEST_JUNIT_PATH",
                               c.junit ? std::optional(platform::path_text(path)) : std::nullopt);
    g_runs = 0;
    const Ran ran = run_capturing(options);
    // The system's wording and code differ between platforms, so they come from the support
    // constants. The text around them is the same everywhere and is compared in full.
    const std::string system_words = c.folder ? selftest::folder_as_file_text() + " (os error " +
                                                    std::to_string(selftest::kFolderAsFileCode) +
                                                    ", kind " + selftest::kFolderAsFileKind + ")"
                                              : selftest::missing_folder_text() + " (os error " +
                                                    std::to_string(selftest::kMissingFolderCode) +
                                                    ", kind not found)";
    EXPECT_EQ(ran.err, "error: io error when listing tests: at path \"" +
                           platform::path_text(path) + "\": " + system_words + "\n");
    EXPECT_EQ(ran.status, 101);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(g_runs, 0);
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(RunEntryTest, AnEmptyJunitPathIsNoPath) {
  const ScopedEnv junit_path("GOLDEN_TEST_JUNIT_PATH", "");
  const Ran ran = run_passing_test();
  // A path that cannot be made would end the run with 101 and an error before the first test, so
  // status 0 and a silent standard error show that no file was tried.
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
}

TEST_F(RunEntryTest, ARunThatSelectsNoTestEndsAsTheNoTestsSettingSays) {
  RunOptions options = one_thread(ReportFormat::Terse);
  // With exact names, "a_pass" does not select a_passes, though it is the beginning of that name.
  // Neither filter matches, and both entries end up in the "2 filtered out" of the report.
  options.filters = {"nothing", "a_pass"};
  options.skip = {"a_"};
  options.exact = true;
  const std::string names = "no test was selected (GOLDEN_TEST_NO_TESTS=";
  // Follows the name of the setting in the message and repeats the whole selection, so that a
  // reader sees why nothing matched. With "warn" the line begins "warning: no test was selected
  // (GOLDEN_TEST_NO_TESTS=warn): filters".
  const std::string selection = R"(): filters "nothing", "a_pass"; skips "a_"; exact names)"
                                "\n";
  struct Case {
    std::optional<std::string> value;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {std::nullopt, 0, ""},
      {"pass", 0, ""},
      {"warn", 0, "warning: " + names + "warn" + selection},
      {"fail", 101, "error: " + names + "fail" + selection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const ScopedEnv no_tests("GOLDEN_TEST_NO_TESTS", c.value);
    const Ran ran = run_capturing(options);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, c.err);
    // The report itself is the one of any empty run.
    EXPECT_EQ(ran.out,
              "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 "
              "measured; 2 filtered out; finished in 0.00s\n\n")
        << ran.out;
  }
}

// Even the strictest value has no effect once a test is selected: one test runs and passes, so the
// status is 0 and nothing is said about the setting.
TEST_F(RunEntryTest, ARunThatSelectsATestIgnoresTheNoTestsSetting) {
  const ScopedEnv no_tests("GOLDEN_TEST_NO_TESTS", "fail");
  const Ran ran = run_passing_test();
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
}

TEST_F(RunEntryTest, AnyOtherNoTestsValueEndsTheProgramBeforeTheRun) {
  // In this style the child process starts the test program afresh instead of going on from a bare
  // fork, which is the sounder way when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The values are compared as they stand: "Fail" is refused although "fail" is known.
  for (const std::string value : {"Fail", "error", "", "1"}) {
    SCOPED_TRACE(value);
    const ScopedEnv no_tests("GOLDEN_TEST_NO_TESTS", value);
    // The call ends the process, so it has to run in the child. The expected text is a regular
    // expression into which the value is put unescaped; a new value with special characters would
    // need escaping.
    EXPECT_EXIT(
        run_with_options(selftest::with_process_settings(one_thread(ReportFormat::Terse)), kTable),
        ::testing::ExitedWithCode(101),
        "thread 'main' \\(.+\\) panicked at .*empty_selection\\.cpp:.+:.+:\n"
        "GOLDEN_TEST_NO_TESTS is `" +
            value + "`, should be `fail`, `warn` or `pass`.\n");
  }
}

}  // namespace
}  // namespace gz
