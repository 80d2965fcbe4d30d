// Tests of case files run against fake_zib: the nine cases written as files give the verdicts of
// the nine C++ cases under every variant of the fake; a failed step reports every mismatch at
// once; blessing rewrites what changed and keeps the patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/source_root.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/case_files/case_run.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_bless.hpp"

namespace gz::golden::case_files {
namespace {

namespace fs = std::filesystem;
using selftest::CaseResult;
using selftest::read_bytes;
using selftest::write_bytes;

using Settings = selftest::FakeToolSettings;

const fs::path kNineFake = fs::path(selftest::kSourceRoot) / "selftest/sample_cases/nine_fake";

// The case NAME.case of a folder, as the suite reads it.
const LoadedCase& case_in(const fs::path& folder, std::string_view name) {
  const auto entries = load_cases_from(folder, {}, false);
  if (!entries) throw std::runtime_error(entries.error().front());
  for (const TestEntry& entry : *entries) {
    if (entry.name == "golden_" + std::string(name)) return *case_of(entry);
  }
  throw std::runtime_error("no case " + std::string(name));
}

CaseResult run_file(const LoadedCase& loaded_case) {
  return selftest::run_capturing([&] { run_case(loaded_case); });
}

class CaseFilesTest : public selftest::FakeSuiteTest {
 protected:
  void apply(const Settings& settings) {
    for (const auto& [name, value] : settings) set(name, value);
  }
};

struct VerdictRow {
  std::string_view golden_name;
  Settings settings;  // over the passing ones
};

// Every way the fake tool breaks the nine, and the tool that passes them.
const VerdictRow kVerdicts[] = {
    {"setup", {}},
    {"setup", {{"FAKE_ZIB_EXIT_SETUP", "0"}}},
    {"setup", {{"FAKE_ZIB_STDERR_SETUP", ""}, {"FAKE_ZIB_STDOUT_SETUP", "READY:testid"}}},
    {"setup", {{"FAKE_ZIB_STDERR_SETUP", R"(ready:testid\nREADY:TESTID\n)"}}},
    {"setup", {{"FAKE_ZIB_STDERR_SETUP", R"(log: xREADY:testidx\n)"}}},
    {"setup", {{"FAKE_ZIB_MAKE_READY_SETUP", ""}}},
    {"setup", {{"FAKE_ZIB_MAKE_READY_SETUP", "folder"}}},
    {"setup", {{"FAKE_ZIB_CRASH_SETUP", "1"}}},
    {"list_empty", {}},
    {"list_empty", {{"FAKE_ZIB_STDOUT_LIST", R"(zib-a\nzib-b\n)"}}},
    {"list_empty", {{"FAKE_ZIB_STDOUT_LIST", ""}}},
    {"list_empty", {{"FAKE_ZIB_STDOUT_LIST", R"(zib-a\r\nzib-b\n\n)"}}},
    {"list_empty", {{"FAKE_ZIB_STDOUT_LIST", R"(zib-a\r\nzib-b)"}}},
    {"list_empty", {{"FAKE_ZIB_STDERR_LIST", R"(no zibs.\n)"}}},
    {"list_empty", {{"FAKE_ZIB_EXIT_LIST", "0"}}},
    {"unknown_cmd", {}},
    {"unknown_cmd", {{"FAKE_ZIB_STDERR_FOOBAR", R"(Usage: zib <command>\n)"}}},
    {"unknown_cmd", {{"FAKE_ZIB_STDERR_FOOBAR", R"(unknown command 'foobar'\nusage: zib\n)"}}},
    {"unknown_cmd", {{"FAKE_ZIB_EXIT_FOOBAR", "2"}}},
    {"stop_nonexistent", {}},
    {"stop_nonexistent", {{"FAKE_ZIB_STDERR_STOP", R"(STOPPED:nosuchi\n)"}}},
    {"stop_nonexistent", {{"FAKE_ZIB_EXIT_STOP", "1"}}},
    {"cleanup_session_empty", {}},
    {"cleanup_session_empty", {{"FAKE_ZIB_EXIT_CLEANUP_SESSION", "0"}}},
    {"session_resume_empty", {}},
    {"session_resume_empty", {{"FAKE_ZIB_EXIT_SESSION_RESUME", "255"}}},
    {"stop_all", {}},
    {"stop_all", {{"FAKE_ZIB_EXIT_STOP", "1"}}},
    {"deliver", {}},
    {"deliver", {{"FAKE_ZIB_EXIT_DELIVER", "3"}, {"FAKE_ZIB_STDERR_DELIVER", ""}}},
    {"deliver", {{"FAKE_ZIB_STDERR_DELIVER", R"(SENT:other\nsent:recvr\n)"}}},
    {"deliver", {{"FAKE_ZIB_EXIT_SETUP", "9"}, {"FAKE_ZIB_EXIT_STOP", "9"}}},
    {"deliver_no_target", {}},
    {"deliver_no_target", {{"FAKE_ZIB_EXIT_DELIVER", "0"}}},
    {"deliver_no_target", {{"FAKE_ZIB_STDERR_DELIVER", ""}}},
};

TEST_F(CaseFilesTest, TheNineAsCaseFilesGiveTheVerdictsOfTheNine) {
  for (const VerdictRow& row : kVerdicts) {
    std::string trace(row.golden_name);
    for (const auto& [name, value] : row.settings) trace += " " + name + "=" + value;
    SCOPED_TRACE(trace);
    Settings settings = selftest::passing_settings(row.golden_name);
    settings.insert(settings.end(), row.settings.begin(), row.settings.end());
    apply(settings);
    const CaseResult nine = selftest::run_golden("golden_" + std::string(row.golden_name));
    const CaseResult file = run_file(case_in(kNineFake, "file_" + std::string(row.golden_name)));
    EXPECT_EQ(file.passed, nine.passed) << nine.message << "\n----\n" << file.message;
    EXPECT_EQ(homes_left(), 0);
    for (const auto& [name, value] : settings) set(name, std::nullopt);
  }
}

// A case file of the test's own, in a folder of its own.
struct WrittenCase {
  fs::path folder;
  fs::path file;
  std::string name;  // the case's, NAME of NAME.case
};

class CaseFileRunTest : public CaseFilesTest {
 protected:
  WrittenCase write_case(std::string_view name, std::string_view text) {
    const fs::path folder = scratch() / ("cases" + std::to_string(++written_));
    fs::create_directories(folder);
    const fs::path file = folder / (std::string(name) + ".case");
    write_bytes(file, text);
    return {folder, file, std::string(name)};
  }

  // The written case as the suite reads it, read again each time (blessing may have rewritten it).
  static const LoadedCase& load(const WrittenCase& written) {
    return case_in(written.folder, written.name);
  }

  // One run of the written case, as the runner would run it.
  static CaseResult run(const WrittenCase& written) { return run_file(load(written)); }

 private:
  int written_ = 0;
};

TEST_F(CaseFileRunTest, AFailedStepReportsEveryMismatchAtTheFirstOfThem) {
  set("FAKE_ZIB_STDERR_SETUP", R"(READY:one
)");
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  set("FAKE_ZIB_EXIT_LIST", "1");
  set("FAKE_ZIB_STDOUT_LIST", R"(one
two
)");
  set("FAKE_ZIB_STDERR_LIST", R"(No zibs.
bell
)");
  const WrittenCase written = write_case("wrong",
                                         "zib list after zib setup.\n"
                                         "\n"
                                         "  $ zib setup one\n"  // 3
                                         "  exit 0\n"           // 4
                                         "\n"
                                         "  $ zib list\n"     // 6
                                         "  stdout:\n"        // 7
                                         "    [..]\n"         // 8
                                         "    three\n"        // 9
                                         "  stderr:\n"        // 10
                                         "    No zibs.\n"     // 11
                                         "  stdout has:\n"    // 12
                                         "    one\n"          // 13
                                         "    four\n"         // 14
                                         "  stderr lacks:\n"  // 15
                                         "    No zibs.\n"     // 16
                                         "  home has:\n"      // 17
                                         "    .qmr/zibery/one/ready\n"
                                         "    .qmr/zibery/two/ready\n"  // 19
                                         "  home lacks:\n"              // 20
                                         "    .qmr/zibery/one\n"        // 21
                                         "  exit 0\n");                 // 22
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  const std::string source = loaded.source_file;
  EXPECT_EQ(result.message, "case " + source +
                                ": step 2 of 2 failed\n"
                                "step 1 (line 3): $ zib setup one: exit 0\n"
                                "step 2 (line 6): $ zib list\n"
                                "stdout differs (line 7), expected lines against the output, "
                                "redacted:\n"
                                "--- expected\n"
                                "+++ actual\n"
                                "@@ -1,2 +1,2 @@\n"
                                " [..]\n"
                                "-three\n"
                                "+two\n"
                                "stderr differs (line 10), expected lines against the output, "
                                "redacted:\n"
                                "--- expected\n"
                                "+++ actual\n"
                                "@@ -1 +1,2 @@\n"
                                " No zibs.\n"
                                "+bell\\x07\n"
                                "stdout has no \"four\" (line 14)\n"
                                "stdout, where it was looked for:\n"
                                "one\n"
                                "two\n"
                                "stderr has \"No zibs.\" (line 16), which it should lack\n"
                                "stderr, where it was looked for:\n"
                                "No zibs.\n"
                                "bell\\x07\n"
                                "home has no .qmr/zibery/two/ready (line 19)\n"
                                "home has .qmr/zibery/one (line 21), which it should lack\n"
                                "exit code: expected 0, got 1 (line 22)");
  // The first mismatching expectation: the first line of stdout's block that went.
  EXPECT_NE(result.report.find("panicked at " + display_source_file(source) + ":9:5:\n"),
            std::string::npos)
      << result.report;
}

// Output that reads as a pattern, and spaces at the end of a line, show in a diff, which is never
// empty for a step that failed; a has: that fails quotes what it searched.
TEST_F(CaseFileRunTest, ADiffShowsTextThatReadsAsAPatternAndSpacesAtTheEnd) {
  set("FAKE_ZIB_STDOUT_LIST", R"([HOME]/x\nend  \n)");
  set("FAKE_ZIB_STDERR_LIST", R"(a\tb)");
  const WrittenCase written = write_case("literal",
                                         "  $ zib list\n"
                                         "  stdout:\n"
                                         "    [HOME]/x\n"
                                         "    end\n"
                                         "  stderr has:\n"
                                         "    c\n"
                                         "  exit 0\n");
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  EXPECT_EQ(result.message, "case " + loaded.source_file +
                                ": step 1 of 1 failed\n"
                                "step 1 (line 1): $ zib list\n"
                                "stdout differs (line 2), expected lines against the output, "
                                "redacted:\n"
                                "--- expected\n"
                                "+++ actual\n"
                                "@@ -1,2 +1,2 @@\n"
                                "-[HOME]/x\n"
                                "-end\n"
                                "+\\[HOME]/x\n"
                                "+end\\x20\\x20\n"
                                "stderr has no \"c\" (line 6)\n"
                                "stderr, where it was looked for:\n"
                                "a\\tb\n"
                                "(no line feed at its end)");
}

// A step with checks but no exit line fails, saying that blessing adds it.
TEST_F(CaseFileRunTest, AStepWithoutAnExitLineFailsUntilBlessingAddsIt) {
  set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
  const WrittenCase written = write_case("noexit", "  $ zib list\n  stderr has:\n    No zibs.\n");
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  EXPECT_EQ(result.message,
            "case " + loaded.source_file +
                ": step 1 of 1 failed\n"
                "step 1 (line 1): $ zib list\n"
                "the step has no exit line (\"  exit N\", \"  exit any\" or "
                "\"  killed SIGNAME\"): run the case with GOLDEN_BLESS=1 to add it");
}

TEST_F(CaseFileRunTest, AStepThatCannotStartFailsAtItsLine) {
  set("ZIB_BINARY", (scratch() / "no such zib").string());
  const WrittenCase written = write_case("nozib", "  $ zib list\n  exit 0\n");
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  EXPECT_TRUE(result.message.starts_with(
      "case " + loaded.source_file +
      ": step 1 of 1 failed\nstep 1 (line 1): $ zib list\ncould not run it: "))
      << result.message;
  EXPECT_NE(result.report.find(display_source_file(loaded.source_file) + ":1:3:"),
            std::string::npos);
}

TEST_F(CaseFileRunTest, ATimeoutOfTheCaseStopsAStepThatRunsLonger) {
  set("FAKE_ZIB_SLEEP_LIST", "forever");
  set("GOLDEN_ZIB_TIMEOUT", "5");  // the shorter of the two applies
  const WrittenCase written = write_case("slow", "  %timeout 0.2\n  $ zib list\n  exit 0\n");
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  // The header of every failed step, a time-out's included.
  EXPECT_TRUE(result.message.starts_with("case " + loaded.source_file +
                                         ": step 1 of 1 failed\nstep 1 (line 2): $ zib list\n"))
      << result.message;
  EXPECT_NE(result.message.find("ran out of time after 0.2 s (%timeout)"), std::string::npos)
      << result.message;
  EXPECT_EQ(homes_left(), 0);
}

TEST_F(CaseFileRunTest, ABlockTooLargeToAlignShowsItsFirstMismatchWithTheLinesAroundIt) {
  set("FAKE_ZIB_STDOUT_LIST", R"(line\n)");
  set("FAKE_ZIB_REPEAT_LIST", "5000");
  std::string text = "  $ zib list\n  stdout:\n";
  for (int i = 0; i < 1000; ++i) text += "    line\n";
  text += "    other\n    line\n  exit 0\n";  // "other" is line 1003
  const WrittenCase written = write_case("long", text);
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  EXPECT_EQ(result.message, "case " + loaded.source_file +
                                ": step 1 of 1 failed\n"
                                "step 1 (line 1): $ zib list\n"
                                "stdout differs (line 2), expected lines against the output, "
                                "redacted:\n"
                                "(1002 expected lines against 5000 output lines are too many to "
                                "align: the first mismatch, with the lines around it)\n"
                                "--- expected\n"
                                "+++ actual\n"
                                "@@ -998,5 +998,7 @@\n"
                                " line\n"
                                " line\n"
                                " line\n"
                                "-other\n"
                                "+line\n"
                                "+line\n"
                                "+line\n"
                                " line");
  EXPECT_NE(result.report.find(display_source_file(loaded.source_file) + ":1003:5:"),
            std::string::npos)
      << result.report;
}

// Blessing a block too big to align keeps each pattern line that still matches, and the summary
// says why the rest is the whole output.
TEST_F(CaseFileRunTest, BlessingABlockTooBigToAlignKeepsThePatternLinesThatStillMatch) {
  set("FAKE_ZIB_STDOUT_LIST", R"(id 7\n)");
  set("FAKE_ZIB_REPEAT_LIST", "5000");
  std::string text = "  $ zib list\n  stdout:\n    id [..]\n";
  for (int i = 0; i < 1001; ++i) text += "    gone\n";
  text += "  exit 0\n";
  const WrittenCase written = write_case("huge", text);
  set("GOLDEN_BLESS", "1");
  const CaseResult result = run(written);
  EXPECT_TRUE(result.passed) << result.message;
  std::string blessed = "  $ zib list\n  stdout:\n    id [..]\n";
  for (int i = 1; i < 5000; ++i) blessed += "    id 7\n";
  blessed += "  exit 0\n";
  EXPECT_EQ(read_bytes(written.file), blessed);
  const auto files = blessed_files();
  const auto mine = std::find_if(files.begin(), files.end(), [&](const BlessedFile& f) {
    return f.path == platform::path_text(written.file);
  });
  ASSERT_NE(mine, files.end());
  EXPECT_EQ(mine->note,
            "too big to align, written whole but for the pattern lines that still match: the "
            "block of line 2");
}

TEST_F(CaseFileRunTest, AComparisonThatRunsPastTheTimeLimitFailsTheStep) {
  // Every output line matches every expected line, and the expected lines are 1,500 classes of
  // their own: billions of comparisons, seconds in any build, had the comparison no deadline; the
  // tool itself ends in milliseconds.
  set("FAKE_ZIB_STDOUT_LIST", R"(0 1 2 3 4 5 6 7 8 9\n)");
  set("FAKE_ZIB_REPEAT_LIST", "200000");
  const auto patterns = [](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "[..]";
    return text;
  };
  std::string text = "  %timeout 1\n  $ zib list\n  stdout:\n    ...\n";
  for (int i = 0; i < 3000; ++i) {
    text += "    " + patterns(1 + i % 6) + std::to_string(i % 10) + patterns(1 + i / 60) + "\n";
  }
  text += "    no such line\n  exit 0\n";
  const WrittenCase written = write_case("slow_match", text);
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  ASSERT_FALSE(result.passed);
  EXPECT_EQ(result.message, "case " + loaded.source_file +
                                ": step 1 of 1 failed\n"
                                "step 1 (line 2): $ zib list\n"
                                "the step ran out of time after 1 s (%timeout) while its output "
                                "was compared with the case");
  EXPECT_EQ(homes_left(), 0);
}

TEST_F(CaseFileRunTest, AReportQuotesAtMost64KiBOfALineOfTheCase) {
  const std::string long_text(100000, 'x');
  const WrittenCase written =
      write_case("long_line", "  $ zib list\n  stdout has:\n    " + long_text + "\n  exit 0\n");
  const CaseResult result = run(written);
  ASSERT_FALSE(result.passed);
  EXPECT_NE(result.message.find("stdout has no \"" + std::string(65536, 'x') +
                                " (cut after 65536 of 100000 bytes)\" (line 3)"),
            std::string::npos);
  EXPECT_LT(result.message.size(), 70000U);
}

TEST_F(CaseFileRunTest, StepsShareOneHomeAndGetTheirInputAndSettings) {
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  set("FAKE_ZIB_READ_STDIN_DELIVER", "1");
  set("DROPPED", "yes");
  const WrittenCase written = write_case("shared",
                                         "  %env FAKE_ZIB_STDERR_DELIVER=sent\\n\n"
                                         "  %env-remove DROPPED\n"
                                         "  %env-remove FAKE_ZIB_EXIT_DELIVER\n"
                                         "  $ zib setup one\n"
                                         "  exit 0\n"
                                         "  $ zib deliver one me\n"
                                         "  < hello\n"
                                         "  <\n"
                                         "  stdout:\n"
                                         "    stdin=7:hello\n"
                                         "    \n"
                                         "    \n"
                                         "  stderr:\n"
                                         "    sent\n"
                                         "  home has:\n"
                                         "    .qmr/zibery/one/ready\n"
                                         "  exit 0\n"
                                         "  $ zib list\n"
                                         "  stdout:\n"
                                         "  exit 0\n");
  set("FAKE_ZIB_EXIT_DELIVER", "5");  // removed for the case's children
  const CaseResult result = run(written);
  EXPECT_TRUE(result.passed) << result.message;
}

// The five variables of the suite may be changed and removed; values name the home, the suite
// and the tool; a step's NAME=VALUE words are its own; the last input line may end without a line
// feed.
TEST_F(CaseFileRunTest, SettingsChangeTheSuitesVariablesAndStepsTakeTheirOwn) {
  set("FAKE_ZIB_READ_STDIN_DELIVER", "1");
  set("FAKE_ZIB_LOG_VARIABLES", "QMR_HOME,LIVE,ZIB,ONE,LIT");
  const fs::path log = scratch() / "settings.log";
  set("FAKE_ZIB_LOG", log.string());
  const WrittenCase written = write_case("settings",
                                         "  %env-remove QMR_HOME\n"
                                         "  %env LIVE=[HOME]/live\n"
                                         "  %env LIT=\\[HOME] [ROOT]\n"
                                         "  %env-remove ZIB\n"
                                         "  $ ONE='a b' zib list\n"
                                         "  exit 0\n"
                                         "  $ zib list\n"
                                         "  exit 0\n"
                                         "  $ zib deliver one\n"
                                         "  < hello\n"
                                         "  < end\\x21 (no-eol) (esc)\n"
                                         "  stdout:\n"
                                         "    stdin=10:hello\n"
                                         "    end!\n"
                                         "  exit 0\n");
  const LoadedCase& loaded = load(written);
  const CaseResult result = run_file(loaded);
  EXPECT_TRUE(result.passed) << result.message;
  const std::string lines = read_bytes(log);
  const std::size_t second = lines.find('\n') + 1;
  const std::string first_line = lines.substr(0, second);
  EXPECT_NE(first_line.find(" {QMR_HOME=<unset>} "), std::string::npos) << first_line;
  EXPECT_NE(first_line.find(" {ZIB=<unset>} "), std::string::npos) << first_line;
  EXPECT_NE(first_line.find("/live} "), std::string::npos) << first_line;
  EXPECT_EQ(first_line.find("{LIVE=[HOME]"), std::string::npos) << first_line;
  EXPECT_NE(first_line.find("{ONE=a b}"), std::string::npos) << first_line;
  EXPECT_NE(first_line.find("{LIT=[HOME] " + platform::path_text(suite_root()) + "}"),
            std::string::npos)
      << first_line;
  // The step's own variable is its alone.
  EXPECT_NE(lines.substr(second).find("{ONE=<unset>}"), std::string::npos) << lines;
}

// The system's separator, as a path under the home is written.
const std::string kSeparator = selftest::kWindows ? "\\" : "/";

// The tool's path and the home as this system writes them ([EXE], backslashes on Windows), and
// output written with CRLF.
TEST_F(CaseFileRunTest, RedactionsAndLineEndsOfThisSystem) {
  set("FAKE_ZIB_ECHO_ENV_LIST", "1");
  set("FAKE_ZIB_STDOUT_STOP", R"(a\r\nb\r\n)");
  const WrittenCase written = write_case("system",
                                         "  $ zib list\n"
                                         "  stdout:\n"
                                         "    arg=[ZIB]\n"
                                         "    arg=list\n"
                                         "    ...\n"
                                         "    env=HOME=[HOME]\n"
                                         "    ...\n"
                                         "  stdout has:\n"
                                         "    zib" +
                                             std::string(platform::executable_suffix()) +
                                             "\n"
                                             "  exit 0\n"
                                             "  $ zib list\n"
                                             "  stdout:\n"
                                             "    arg=[ROOT][..]zib[EXE]\n"
                                             "    ...\n"
                                             "  exit 0\n"
                                             "  $ zib stop --all\n"
                                             "  stdout:\n"
                                             "    a\n"
                                             "    b\n"
                                             "  exit 0\n");
  const CaseResult result = run(written);
  EXPECT_TRUE(result.passed) << result.message;

  // Blessed, the same output is written with the patterns, and a path after one with "/" on
  // every system.
  set("GOLDEN_BLESS", "1");
  const WrittenCase bare = write_case("bare", "  $ zib list\n");
  EXPECT_TRUE(run(bare).passed);
  const std::string blessed = read_bytes(bare.file);
  EXPECT_NE(blessed.find("\n    arg=[ZIB]\n"), std::string::npos) << blessed;
  EXPECT_NE(blessed.find("\n    env=HOME=[HOME]\n"), std::string::npos) << blessed;
  EXPECT_NE(blessed.find("\n    env=QMR_HOME=[HOME]/.qmr\n"), std::string::npos) << blessed;
}

TEST_F(CaseFileRunTest, BlessingRewritesWhatChangedAndKeepsThePatterns) {
  set("FAKE_ZIB_ECHO_ENV_LIST", "1");
  set("FAKE_ZIB_EXIT_LIST", "4");
  set("FAKE_ZIB_STDERR_STOP", R"(stopped
[0m
)");
  set("FAKE_ZIB_EXIT_STOP", "17");
  const std::string before =
      "Blessing keeps what still matches.\n"
      "\n"
      "  $ zib list\n"
      "  stdout:\n"
      "    arg=[ZIB]\n"
      "    arg=lost\n"
      "    ...\n"
      "    env=QMR_HOME=[HOME]" +
      kSeparator +
      ".qmr\n"
      "    ...\n"
      "    cwd=[..]\n"
      "  stderr has:\n"
      "    nothing\n"
      "  exit 0\n"
      "\n"
      "  $ zib stop --all\n"
      "\n"
      "The end.\n";
  const WrittenCase written = write_case("bless", before);
  set("GOLDEN_BLESS", "1");
  const CaseResult blessing = run(written);
  // has: lines are never rewritten: they fail as usual, after the rest was blessed.
  ASSERT_FALSE(blessing.passed);
  EXPECT_NE(blessing.message.find("stderr has no \"nothing\" (line 12)"), std::string::npos)
      << blessing.message;
  EXPECT_EQ(blessing.message.find("stdout differs"), std::string::npos) << blessing.message;
  const std::string first_bless =
      "Blessing keeps what still matches.\n"
      "\n"
      "  $ zib list\n"
      "  stdout:\n"
      "    arg=[ZIB]\n"
      "    arg=list\n"
      "    ...\n"
      "    env=QMR_HOME=[HOME]" +
      kSeparator +
      ".qmr\n"
      "    ...\n"
      "    cwd=[..]\n"
      "  stderr has:\n"
      "    nothing\n"
      "  exit 4\n"
      "\n"
      "  $ zib stop --all\n"
      "  stdout:\n"
      "  stderr:\n"
      "    stopped\n"
      "    \\x1b[0m (esc)\n"
      "  exit 17\n"
      "\n"
      "The end.\n";
  // A step that fails does not end a blessing run: the step written with its command alone
  // after it is blessed in the same run.
  EXPECT_EQ(read_bytes(written.file), first_bless);

  // Without the failing line, the case passes and blessing writes nothing more.
  std::string fixed = first_bless;
  fixed.replace(fixed.find("  stderr has:\n    nothing\n"), 26, "");
  write_bytes(written.file, fixed);
  const CaseResult second = run(written);
  EXPECT_TRUE(second.passed) << second.message;
  EXPECT_EQ(read_bytes(written.file), fixed);

  // A plain run passes, and blessing again writes nothing.
  set("GOLDEN_BLESS", std::nullopt);
  const CaseResult plain = run(written);
  EXPECT_TRUE(plain.passed) << plain.message;
}

TEST_F(CaseFileRunTest, AFailedCaseLeavesWhatBlessingWouldWriteInTheActualFolder) {
  set("FAKE_ZIB_EXIT_LIST", "3");
  const std::string text = "  $ zib list\n  stdout:\n    ...\n  exit 0\n";
  const WrittenCase written = write_case("actual", text);
  const fs::path actual = scratch() / "actual" / "new";
  set("GOLDEN_ACTUAL_DIR", actual.string());
  const CaseResult result = run(written);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(read_bytes(written.file), text);
  EXPECT_EQ(read_bytes(actual / "actual.case"), "  $ zib list\n  stdout:\n    ...\n  exit 3\n");
}

TEST_F(CaseFileRunTest, ACaseThatAStepDidNotRunThroughBlessesNothing) {
  // The first step would be blessed (exit 0); the second is stopped at its time limit, so the case
  // did not give what the tool does, and its file stays as it is.
  set("FAKE_ZIB_SLEEP_LIST", "forever");
  set("GOLDEN_BLESS", "1");
  const std::string text = "  %timeout 0.3\n  $ zib stop --all\n  exit 5\n  $ zib list\n  exit 0\n";
  const WrittenCase written = write_case("cut", text);
  const CaseResult result = run(written);
  ASSERT_FALSE(result.passed);
  EXPECT_NE(result.message.find("ran out of time after 0.3 s (%timeout)"), std::string::npos)
      << result.message;
  EXPECT_EQ(read_bytes(written.file), text);
  EXPECT_EQ(homes_left(), 0);
}

TEST_F(CaseFileRunTest, WhatBlessingWouldWriteReplacesTheActualFileAndNeverWritesIntoIt) {
  set("FAKE_ZIB_EXIT_LIST", "3");
  const std::string text = "  $ zib list\n  exit 0\n";
  const WrittenCase written = write_case("actual", text);
  const fs::path actual = scratch() / "actual";
  fs::create_directories(actual);
  // A second name of the file there: a write into the file would change it too.
  write_bytes(scratch() / "elsewhere", "an older file\n");
  fs::create_hard_link(scratch() / "elsewhere", actual / "actual.case");
  set("GOLDEN_ACTUAL_DIR", actual.string());
  const CaseResult result = run(written);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(read_bytes(actual / "actual.case"), "  $ zib list\n  exit 3\n");
  EXPECT_EQ(read_bytes(scratch() / "elsewhere"), "an older file\n");
  EXPECT_EQ(read_bytes(written.file), text);
}

TEST_F(CaseFileRunTest, AnActualFolderThatIsTheCaseFolderTakesNothing) {
  // Refused at the start (see the runs of golden_zib); should the folder become the case folder
  // afterwards, the case file is still not written.
  set("FAKE_ZIB_EXIT_LIST", "3");
  const std::string text = "  $ zib list\n  exit 0\n";
  const WrittenCase written = write_case("actual", text);
  set("GOLDEN_CASES", written.folder.string());
  set("GOLDEN_ACTUAL_DIR", (written.folder / ".").string());
  const CaseResult result = run(written);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(read_bytes(written.file), text);
  EXPECT_NE(result.report.find("could not write " +
                               platform::path_text(written.folder / "." / "actual.case") +
                               ": its folder is the folder of the case files\n"),
            std::string::npos)
      << result.report;
}

// How a crash of the fake's list reads: as the transcript names it.
const std::string kSegvEnding = selftest::kWindows ? "exit code: 0xC0000005 (access violation)"
                                                   : "killed by signal 11 (SIGSEGV)";

TEST_F(CaseFileRunTest, ACrashMeetsNoExitLineAndOnlyKilledWithItsSignal) {
  set("FAKE_ZIB_CRASH_LIST", "segv");
  struct Row {
    std::string_view ending;  // the step's line
    std::string message;      // empty: the case passes
  };
  const Row rows[] = {
      {"exit any", "exit code: expected any, got " + kSegvEnding + " (line 2)"},
      {"exit 0", "exit code: expected 0, got " + kSegvEnding + " (line 2)"},
      {"exit -1", "exit code: expected -1, got " + kSegvEnding + " (line 2)"},
      {"killed SIGSEGV", ""},
      {"killed SIGABRT", "ending: expected killed by SIGABRT, got " + kSegvEnding + " (line 2)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ending);
    const WrittenCase written =
        write_case("crash", "  $ zib list\n  " + std::string(row.ending) + "\n");
    const CaseResult result = run(written);
    EXPECT_EQ(result.passed, row.message.empty()) << result.message;
    if (!row.message.empty()) {
      EXPECT_NE(result.message.find("\n" + row.message), std::string::npos) << result.message;
    }
  }
  // An exit is not the crash that "killed" expects.
  const WrittenCase exits = write_case("exits", "  $ zib stop one\n  killed SIGSEGV\n");
  const CaseResult result = run(exits);
  EXPECT_FALSE(result.passed);
  EXPECT_NE(result.message.find("\nending: expected killed by SIGSEGV, got exit code: 0 (line 2)"),
            std::string::npos)
      << result.message;
}

TEST_F(CaseFileRunTest, BlessingWritesACrashAsTheSignalThatEndedTheTool) {
  set("FAKE_ZIB_CRASH_LIST", "segv");
  set("FAKE_ZIB_EXIT_STOP", "3");
  const WrittenCase written = write_case("crash",
                                         "  $ zib list\n"
                                         "  exit any\n"
                                         "\n"
                                         "  $ zib list\n"
                                         "\n"
                                         "  $ zib stop one\n"
                                         "  killed SIGSEGV\n");
  set("GOLDEN_BLESS", "1");
  const CaseResult blessing = run(written);
  EXPECT_TRUE(blessing.passed) << blessing.message;
  EXPECT_EQ(read_bytes(written.file),
            "  $ zib list\n"
            "  killed SIGSEGV\n"
            "\n"
            "  $ zib list\n"
            "  stdout:\n"
            "  stderr:\n"
            "  killed SIGSEGV\n"
            "\n"
            "  $ zib stop one\n"
            "  exit 3\n");
  set("GOLDEN_BLESS", std::nullopt);
  const CaseResult again = run(written);
  EXPECT_TRUE(again.passed) << again.message;
}

TEST_F(CaseFileRunTest, StepsRunInTheHomeOrInTheFolderOfCwd) {
  // The fake's log is a relative path: it lands in the folder the step runs in, never in the
  // folder the suite was started in.
  set("FAKE_ZIB_LOG", "zib-leak.txt");
  const WrittenCase in_home = write_case("home",
                                         "  $ zib list\n"
                                         "  home file zib-leak.txt has:\n"
                                         "     list\n"
                                         "  exit 0\n");
  const CaseResult home = run(in_home);
  EXPECT_TRUE(home.passed) << home.message;
  const WrittenCase in_cwd = write_case("cwd",
                                        "  %cwd work/deep/\n"
                                        "  $ zib list\n"
                                        "  home has:\n"
                                        "    work/deep/\n"
                                        "  home lacks:\n"
                                        "    zib-leak.txt\n"
                                        "  home file work/deep/zib-leak.txt has:\n"
                                        "     list\n"
                                        "  exit 0\n");
  const CaseResult cwd = run(in_cwd);
  EXPECT_TRUE(cwd.passed) << cwd.message;
  EXPECT_FALSE(fs::exists(fs::current_path() / "zib-leak.txt"));
}

TEST_F(CaseFileRunTest, PutsActBetweenStepsAndHomeChecksNameWhatIsWrong) {
  set("FAKE_ZIB_ECHO_ENV_LIST", "1");
  const WrittenCase written = write_case("home",
                                         "  home put a/b/file:\n"         // 1
                                         "    one\n"                      // 2
                                         "    two\\tx (no-eol) (esc)\n"   // 3
                                         "  home put folder/\n"           // 4
                                         "  $ zib stop x\n"               // 5
                                         "  home file a/b/file:\n"        // 6
                                         "    one\n"                      // 7
                                         "    two\\tx (no-eol) (esc)\n"   // 8
                                         "  exit 0\n"                     // 9
                                         "  home put a/b/file:\n"         // 10
                                         "    three\n"                    // 11
                                         "  $ zib stop y\n"               // 12
                                         "  home file a/b/file:\n"        // 13
                                         "    one\n"                      // 14
                                         "  home file folder:\n"          // 15
                                         "  home file missing has:\n"     // 16
                                         "    x\n"                        // 17
                                         "  home file a/b/file lacks:\n"  // 18
                                         "    three\n"                    // 19
                                         "  home has:\n"                  // 20
                                         "    a/b/file/\n"                // 21
                                         "    folder/\n"                  // 22
                                         "  exit 0\n");                   // 23
  const CaseResult result = run(written);
  ASSERT_FALSE(result.passed);
  EXPECT_NE(result.message.find("step 1 (line 5): $ zib stop x: exit 0\n"
                                "step 2 (line 12): $ zib stop y\n"
                                "home file a/b/file differs (line 13), expected lines against the "
                                "output, redacted:\n"
                                "--- expected\n"
                                "+++ actual\n"
                                "@@ -1 +1 @@\n"
                                "-one\n"
                                "+three\n"
                                "home file folder is a folder, not a file (line 15)\n"
                                "home has no file missing (line 16)\n"
                                "home file a/b/file has \"three\" (line 19), which it should lack\n"
                                "home file a/b/file, where it was looked for:\n"
                                "three\n"
                                "home has a/b/file, but as a file, not a folder (line 21)"),
            std::string::npos)
      << result.message;
}

TEST_F(CaseFileRunTest, APutNeverFollowsALinkOutOfTheHome) {
  if constexpr (selftest::kWindows) GTEST_SKIP() << "a link needs a privilege there";
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  set("FAKE_ZIB_LINK_SETUP", "out");
  set("FAKE_ZIB_LINK_TARGET_SETUP", outside.string());
  const WrittenCase written = write_case("link",
                                         "  $ zib setup one\n"        // 1
                                         "  exit 0\n"                 // 2
                                         "  home put out/planted:\n"  // 3
                                         "    x\n"
                                         "  $ zib list\n"
                                         "  exit 0\n");
  const CaseResult result = run(written);
  ASSERT_FALSE(result.passed);
  EXPECT_EQ(result.message,
            "home put out/planted (line 3): out is a link, which a put never follows");
  EXPECT_FALSE(fs::exists(outside / "planted"));
}

TEST_F(CaseFileRunTest, BlessingRewritesAHomeFileBlockAndLeavesThePutsAndChecks) {
  set("FAKE_ZIB_LOG", "log.txt");
  const std::string puts =
      "  home put log.txt:\n"
      "    first\n"
      "  $ zib list\n"
      "  home file log.txt:\n";
  const std::string checks =
      "  home file log.txt has:\n"
      "    first\n"
      "  exit 0\n";
  const WrittenCase written = write_case("bless", puts +
                                                      "    first\n"
                                                      "    stale\n"
                                                      "    ...\n" +
                                                      checks);
  set("GOLDEN_BLESS", "1");
  const CaseResult blessing = run(written);
  EXPECT_TRUE(blessing.passed) << blessing.message;
  // The line that changed is replaced; "..." still matches (no line) and stays.
  EXPECT_EQ(read_bytes(written.file), puts +
                                          "    first\n"
                                          "    [ZIB] list\n"
                                          "    ...\n" +
                                          checks);
  set("GOLDEN_BLESS", std::nullopt);
  EXPECT_TRUE(run(written).passed);
}

}  // namespace
}  // namespace gz::golden::case_files
