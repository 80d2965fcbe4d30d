// Tests of the golden cases and their table, run against fake_zib: what makes each pass, and the
// whole text of every way each of the nine shipped cases fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "selftest/source_root.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/shipped_cases.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::CaseResult;
using selftest::read_bytes;
using selftest::run_golden;
using selftest::ScopedEnv;

using Settings = selftest::FakeToolSettings;

// Drives the golden cases through environment settings that tell the fake tool what to print and
// how to exit. A case first gets the settings it passes with; a test then lays its own over them
// and looks at the result, the failure text, the call log and the homes left behind. The table
// tests check the entries themselves against the suite's source text. Settings belong to the whole
// process, so they must be in place before a case starts and stay until it ends.
std::string golden_name_of(std::string_view test_name) {
  return std::string(test_name.substr(std::string_view("golden_").size()));
}

// Settings for one stretch of a test; later settings of the same name win.
class FakeSettings {
 public:
  // The guards are made in the order of the list, so when a name comes twice the second value is
  // the one in force during the run.
  explicit FakeSettings(const Settings& settings) {
    for (const auto& [name, value] : settings)
      guards_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  // The guards go last first. With a name set twice, the later guard has to undo its value before
  // the earlier one does, and a vector's own destructor promises no such order.
  ~FakeSettings() {
    while (!guards_.empty()) guards_.pop_back();
  }
  FakeSettings(const FakeSettings&) = delete;
  FakeSettings& operator=(const FakeSettings&) = delete;

 private:
  // Held by pointer so that a guard stays where it was made when the vector grows.
  std::vector<std::unique_ptr<ScopedEnv>> guards_;
};

// The line `line` of the suite's source.
std::string source_line(std::uint32_t line) {
  // The file is read anew on each call, from the source tree the tests were built from, so it must
  // still match the built table.
  const std::string source = read_bytes(fs::path(selftest::kSourceRoot) / "tests/golden_zib.cpp");
  std::size_t at = 0;
  for (std::uint32_t i = 1; i < line && at != std::string::npos; ++i) {
    at = source.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  // On a last line without a line break, find gives npos; the length is then far too large and
  // substr cuts it at the end of the text.
  return source.substr(at, source.find('\n', at) - at);
}

class GoldenCasesTest : public selftest::FakeSuiteTest {
 protected:
  // Runs the golden test `test` under the fake settings its case passes with, `over` set after
  // them, for the run alone.
  static CaseResult run_passing(std::string_view test, const Settings& over = {}) {
    // The overriding settings are appended, not merged: a name in both lists is set twice, and the
    // later value counts. `fake` lives until the result has been made, so the tool sees the
    // settings for the whole case.
    Settings settings = selftest::passing_settings(golden_name_of(test));
    settings.insert(settings.end(), over.begin(), over.end());
    const FakeSettings fake(settings);
    return run_golden(test);
  }

  // Has the fake write each call it gets into a file of this test until the test ends; gives the
  // file.
  fs::path log_calls() {
    // The log lies in the test's scratch folder, and the setting is made through the fixture
    // rather than through FakeSettings, so it spans several runs of one test.
    const fs::path log = scratch() / "calls.log";
    set("FAKE_ZIB_LOG", log.string());
    return log;
  }
};

// Cases may be added anywhere in the order; none of the nine may go.
TEST(GoldenTable, HoldsTheNineShippedCasesAndIsSortedByName) {
  std::vector<std::string_view> names;
  for (const TestEntry& entry : golden_tests()) names.push_back(entry.name);
  for (const std::string_view shipped : selftest::kShippedCases) {
    EXPECT_NE(std::find(names.begin(), names.end(), shipped), names.end()) << shipped;
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Equal neighbours pass is_sorted, so names used twice need this check; it finds them all
  // because equal names stand side by side in a sorted table.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(GoldenTable, EntriesAreAlikeButForNamePositionAndFunction) {
  // Collected to find two entries that share a function: such a table would run one case twice
  // under two names and leave another out.
  std::vector<void (*)(const void*)> functions;
  for (const TestEntry& entry : golden_tests()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.source_file, "tests/golden_zib.cpp");
    EXPECT_FALSE(entry.ignored);
    EXPECT_FALSE(entry.ignore_message.has_value());
    EXPECT_EQ(entry.should_panic, PanicExpectation::not_expected());
    EXPECT_FALSE(entry.compile_fail);
    EXPECT_FALSE(entry.no_run);
    EXPECT_EQ(entry.origin, TestOrigin::Integration);
    EXPECT_EQ(entry.kind, TestKind::Plain);
    // Stops the test at a null function, before it gets into the list compared below.
    ASSERT_NE(entry.function, nullptr);
    functions.push_back(entry.function);
  }
  // Sorting brings equal pointers together, which adjacent_find needs.
  std::sort(functions.begin(), functions.end());
  EXPECT_EQ(std::adjacent_find(functions.begin(), functions.end()), functions.end());
}

// Columns count from 1 and the end column is the one just behind the name. For "void
// golden_setup()" the name starts at column 6 and has 12 characters, so the end column is 18; as
// text offsets that is 5 for the name and 17 for the "()".
TEST(GoldenTable, PositionsSpanEachNameInTheSource) {
  for (const TestEntry& entry : golden_tests()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.start_line, entry.end_line);
    EXPECT_EQ(entry.end_column, entry.start_column + entry.name.size());
    // Must hold before the subtractions below: the column is unsigned, and 0 - 1 would wrap to a
    // huge offset.
    ASSERT_GE(entry.start_column, 1U);
    const std::string line = source_line(entry.start_line);
    EXPECT_EQ(line.substr(entry.start_column - 1, entry.name.size()), entry.name) << line;
    // The declaration, not a use: the name is followed by its empty parameter list.
    EXPECT_EQ(line.substr(0, entry.start_column - 1), "void ");
    EXPECT_EQ(line.substr(entry.end_column - 1, 2), "()");
  }
}

// Walks the table itself, not the list of shipped cases, so a newly added case is held to the same
// rule and needs fake settings of its own.
TEST_F(GoldenCasesTest, EveryCasePassesWithAToolThatGivesTheGoldenResults) {
  for (const TestEntry& entry : golden_tests()) {
    SCOPED_TRACE(entry.name);
    const std::string golden_name = golden_name_of(entry.name);
    if (selftest::passing_settings(golden_name).empty()) {
      ADD_FAILURE() << entry.name << " has no settings of the fake tool under which it passes: add "
                    << golden_name << ".settings (NAME=value lines) and its golden files, with "
                    << "codes of their own, to selftest/support/fake_golden/";
      // The failure is already recorded; going on lets one run name all the cases that lack
      // settings.
      continue;
    }
    const CaseResult result = run_passing(entry.name);
    EXPECT_TRUE(result.passed) << result.message;
    // A passing case must write no report and must have removed its home by the time it returns.
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(homes_left(), 0);
  }
}

// One way for a case to fail. The message is compared whole, so a change to the wording of a check
// in the suite needs the same change here.
struct FailureCase {
  std::string_view test;
  Settings settings;  // over the passing ones
  std::string message;
  std::string_view check;  // what the source line of the failing check holds
};

// Left is the code the tool gave, right the one the case expects. It must stay defined above
// kFailures, which reads it while being built: objects of one file are initialized in the order
// they are defined.
const std::string kMismatch = "assertion `left == right` failed: exit code mismatch for ";

// The raw strings hand the fake a backslash and a letter, which it turns into the real byte; the
// expected messages hold the real line breaks. Standard output is compared byte by byte: "zib-a"
// is 122, 105, 98, 45, 97, and a missing 13 before the 10 is enough to fail. Standard error is
// searched for a piece of text, case counting: "xREADY:testidx" gets past that check, and the case
// then fails on the ready entry.
const FailureCase kFailures[] = {
    // The exit code is compared first, even when markers are missing too.
    {"golden_setup",
     {{"FAKE_ZIB_EXIT_SETUP", "0"},
      {"FAKE_ZIB_STDERR_SETUP", ""},
      {"FAKE_ZIB_MAKE_READY_SETUP", ""}},
     kMismatch + "setup\n  left: 0\n right: 16",
     "check_exit_code("},
    {"golden_setup",
     {{"FAKE_ZIB_STDERR_SETUP", ""}, {"FAKE_ZIB_STDOUT_SETUP", "READY:testid"}},
     "setup stderr should contain 'READY:testid', got: ",
     "fail("},
    {"golden_setup",
     {{"FAKE_ZIB_STDERR_SETUP", R"(ready:testid\nREADY:TESTID\n)"}},
     "setup stderr should contain 'READY:testid', got: ready:testid\nREADY:TESTID\n",
     "fail("},
    {"golden_setup",
     {{"FAKE_ZIB_STDERR_SETUP", R"(bad \xff\xfe byte\r\n)"}},
     "setup stderr should contain 'READY:testid', got: bad \uFFFD\uFFFD byte\r\n",
     "fail("},
    {"golden_setup",
     {{"FAKE_ZIB_STDERR_SETUP", R"(log: xREADY:testidx\n)"}, {"FAKE_ZIB_MAKE_READY_SETUP", ""}},
     R"(assertion failed: home.path().join(".qmr/zibery/testid/ready").exists())",
     "fail("},
    // A crash reads as the system reports it: -1 for a POSIX signal, the full code on Windows.
    {"golden_setup",
     {{"FAKE_ZIB_CRASH_SETUP", "1"}},
     kMismatch + "setup\n  left: " + std::to_string(selftest::kCrashExitCode) + "\n right: 16",
     "check_exit_code("},
    // Standard output is compared before standard error is looked at.
    {"golden_list_empty",
     {{"FAKE_ZIB_STDOUT_LIST", R"(zib-a\nzib-b\n)"}, {"FAKE_ZIB_STDERR_LIST", ""}},
     "assertion `left == right` failed\n"
     "  left: [122, 105, 98, 45, 97, 10, 122, 105, 98, 45, 98, 10]\n"
     " right: [122, 105, 98, 45, 97, 13, 10, 122, 105, 98, 45, 98, 10]",
     "check_stdout("},
    {"golden_list_empty",
     {{"FAKE_ZIB_STDOUT_LIST", ""}},
     "assertion `left == right` failed\n"
     "  left: []\n"
     " right: [122, 105, 98, 45, 97, 13, 10, 122, 105, 98, 45, 98, 10]",
     "check_stdout("},
    {"golden_list_empty",
     {{"FAKE_ZIB_STDOUT_LIST", R"(zib-a\r\nzib-b\n\n)"}},
     "assertion `left == right` failed\n"
     "  left: [122, 105, 98, 45, 97, 13, 10, 122, 105, 98, 45, 98, 10, 10]\n"
     " right: [122, 105, 98, 45, 97, 13, 10, 122, 105, 98, 45, 98, 10]",
     "check_stdout("},
    {"golden_list_empty",
     {{"FAKE_ZIB_STDERR_LIST", R"(no zibs.\n)"}},
     "list_empty stderr should contain 'No zibs.', got: no zibs.\n",
     "fail("},
    {"golden_list_empty",
     {{"FAKE_ZIB_EXIT_LIST", "0"}},
     kMismatch + "list_empty\n  left: 0\n right: 14",
     "check_exit_code("},
    {"golden_unknown_cmd",
     {{"FAKE_ZIB_STDERR_FOOBAR", R"(Usage: zib <command>\n)"}},
     "unknown_cmd stderr should mention 'foobar', got: Usage: zib <command>\n",
     "fail("},
    {"golden_unknown_cmd",
     {{"FAKE_ZIB_STDERR_FOOBAR", R"(unknown command 'foobar'\nusage: zib\n)"}},
     "unknown_cmd stderr should contain 'Usage:', got: unknown command 'foobar'\nusage: zib\n",
     "fail("},
    {"golden_unknown_cmd",
     {{"FAKE_ZIB_EXIT_FOOBAR", "2"}},
     kMismatch + "unknown_cmd\n  left: 2\n right: 19",
     "check_exit_code("},
    {"golden_stop_nonexistent",
     {{"FAKE_ZIB_STDERR_STOP", R"(STOPPED:nosuchi\n)"}},
     "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: STOPPED:nosuchi\n",
     "fail("},
    {"golden_stop_nonexistent",
     {{"FAKE_ZIB_EXIT_STOP", "1"}},
     kMismatch + "stop_nonexistent\n  left: 1\n right: 18",
     "check_exit_code("},
    {"golden_cleanup_session_empty",
     {{"FAKE_ZIB_EXIT_CLEANUP_SESSION", "0"}},
     kMismatch + "cleanup_session_empty\n  left: 0\n right: 11",
     "check_exit_code("},
    {"golden_session_resume_empty",
     {{"FAKE_ZIB_EXIT_SESSION_RESUME", "255"}},
     kMismatch + "session_resume_empty\n  left: 255\n right: 15",
     "check_exit_code("},
    {"golden_stop_all",
     {{"FAKE_ZIB_EXIT_STOP", "1"}},
     kMismatch + "stop_all\n  left: 1\n right: 17",
     "check_exit_code("},
    {"golden_deliver",
     {{"FAKE_ZIB_EXIT_DELIVER", "3"}, {"FAKE_ZIB_STDERR_DELIVER", ""}},
     kMismatch + "deliver\n  left: 3\n right: 12",
     "check_exit_code("},
    {"golden_deliver",
     {{"FAKE_ZIB_STDERR_DELIVER", R"(SENT:other\nsent:recvr\n)"}},
     "deliver stderr should contain 'SENT:recvr', got: SENT:other\nsent:recvr\n",
     "fail("},
    {"golden_deliver_no_target",
     {{"FAKE_ZIB_EXIT_DELIVER", "0"}},
     kMismatch + "deliver_no_target\n  left: 0\n right: 13",
     "check_exit_code("},
    {"golden_deliver_no_target",
     {{"FAKE_ZIB_STDERR_DELIVER", ""}},
     "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ",
     "fail("},
};

// Each row changes only the settings it names, so the checks ahead of the one under test still
// pass and the case ends at the intended one.
TEST_F(GoldenCasesTest, EachFailedCheckEndsTheCaseWithItsWholeMessage) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.message);
    const CaseResult result = run_passing(c.test, c.settings);
    // A case that passes has no failure to compare, so the test stops here.
    ASSERT_FALSE(result.passed);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.file, "tests/golden_zib.cpp");
    // The reported line is looked up in the source and must hold the check's call. This ties the
    // position to the failing check without fixed line numbers, which would shift with each edit
    // of the suite.
    EXPECT_NE(source_line(result.line).find(c.check), std::string::npos)
        << result.line << ": " << source_line(result.line);
    EXPECT_NE(result.report.find("panicked at " + display_source_file("tests/golden_zib.cpp") +
                                 ":" + std::to_string(result.line) + ":"),
              std::string::npos)
        << result.report;
    // The message has to start on a line of its own, right after the position, and end with a line
    // break.
    EXPECT_NE(result.report.find(":\n" + c.message + "\n"), std::string::npos) << result.report;
    EXPECT_EQ(homes_left(), 0);
  }
}

// The case asks only whether the ready entry exists, not what kind it is.
TEST_F(GoldenCasesTest, SetupAcceptsAFolderAsTheReadyEntry) {
  const CaseResult result = run_passing("golden_setup", {{"FAKE_ZIB_MAKE_READY_SETUP", "folder"}});
  EXPECT_TRUE(result.passed) << result.message;
}

// Each case has its own text for a tool that does not start, followed by the same reason.
// golden_deliver already fails at its setup run, so its text names the setup and not the delivery.
TEST_F(GoldenCasesTest, ToolThatCannotStartFailsEachCaseWithItsStartText) {
  const std::string detail = "program not found (os error 2, kind not found)";
  const std::pair<std::string_view, std::string> cases[] = {
      {"golden_cleanup_session_empty", "failed to run zib.sh cleanup-session"},
      {"golden_deliver", "setup recvr failed"},
      {"golden_list_empty", "failed to run zib.sh list"},
      {"golden_session_resume_empty", "failed to run zib.sh session-resume"},
      {"golden_setup", "failed to run zib.sh setup testid"},
      {"golden_stop_all", "failed to run zib.sh stop --all"},
      {"golden_stop_nonexistent", "failed to run zib.sh stop nosuchid"},
      {"golden_unknown_cmd", "failed to run zib.sh foobar"},
  };
  set("ZIB_BINARY", "");
  for (const auto& [test, text] : cases) {
    SCOPED_TRACE(test);
    const CaseResult result = run_passing(test);
    ASSERT_FALSE(result.passed);
    EXPECT_EQ(result.message, text + ": " + detail);
    // The home must be gone after a failure to start, too.
    EXPECT_EQ(homes_left(), 0);
  }
  // The delivery without a setup does not use ZIB_BINARY at all.
  EXPECT_TRUE(run_passing("golden_deliver_no_target").passed);
}

// PATH leads to a folder without programs, so bash is not found. golden_deliver still gets through
// its setup, since that run starts the tool by its path and needs no shell; what fails is the
// delivery, with "deliver failed" made from the case's name.
TEST_F(GoldenCasesTest, DeliveryWithoutBashFailsWithTheDeliveryText) {
  const fs::path empty = scratch() / "no programs";
  fs::create_directories(empty);
  set("PATH", empty.string());
  for (const std::string_view test : {"golden_deliver", "golden_deliver_no_target"}) {
    SCOPED_TRACE(test);
    const CaseResult result = run_passing(test);
    ASSERT_FALSE(result.passed);
    EXPECT_EQ(result.message,
              golden_name_of(test) +
                  R"( failed: at path "bash": program not found (os error 2, kind not found))");
    EXPECT_EQ(homes_left(), 0);
  }
}

// The whole log is compared, so the order of the three calls counts and a further call would fail
// the test. With the stdin setting the fake also logs what it was piped, here the message with its
// closing line break.
TEST_F(GoldenCasesTest, DeliverySetsUpPipesTheMessageAndStops) {
  const fs::path log = log_calls();
  const CaseResult result = run_passing("golden_deliver", {{"FAKE_ZIB_READ_STDIN_DELIVER", "1"}});
  EXPECT_TRUE(result.passed) << result.message;
  // Setup and stop are started directly and log the path in the system's own form; the delivery
  // goes through a shell script, which names the tool with forward slashes. The two texts can
  // differ on Windows.
  const std::string tool = default_zib_binary().string();
  const std::string shell_tool = slash_text(default_zib_binary());  // as the script names it
  EXPECT_EQ(read_bytes(log), tool + " setup recvr\n" + shell_tool +
                                 " deliver recvr senderid <stdin:hello world\n>\n" + tool +
                                 " stop recvr\n");
}

// A single line in the log proves that the delivery was the only call to the tool.
TEST_F(GoldenCasesTest, DeliveryToNoTargetNeitherSetsUpNorStops) {
  const fs::path log = log_calls();
  const CaseResult result =
      run_passing("golden_deliver_no_target", {{"FAKE_ZIB_READ_STDIN_DELIVER", "1"}});
  EXPECT_TRUE(result.passed) << result.message;
  EXPECT_EQ(read_bytes(log),
            slash_text(default_zib_binary()) + " deliver nosuchid fromid <stdin:msg\n>\n");
}

// Neither a bad exit code, nor stray error text, nor a crash of the helper calls may fail the
// case: it judges the delivery alone.
TEST_F(GoldenCasesTest, DeliveryIgnoresHowSetupAndStopEnd) {
  const CaseResult result =
      run_passing("golden_deliver", {{"FAKE_ZIB_EXIT_SETUP", "9"},
                                     {"FAKE_ZIB_STDERR_SETUP", "setup went wrong"},
                                     {"FAKE_ZIB_EXIT_STOP", "7"},
                                     {"FAKE_ZIB_CRASH_STOP", "1"}});
  EXPECT_TRUE(result.passed) << result.message;
}

// The failed check ends the case by an exception, so the stop that follows it is not reached and
// the log breaks off after the delivery. No stdin text shows up because this run does not ask the
// fake to read it.
TEST_F(GoldenCasesTest, FailedDeliveryCheckSkipsTheStop) {
  const fs::path log = log_calls();
  EXPECT_FALSE(run_passing("golden_deliver", {{"FAKE_ZIB_STDERR_DELIVER", ""}}).passed);
  const std::string tool = default_zib_binary().string();
  EXPECT_EQ(read_bytes(log), tool + " setup recvr\n" + slash_text(default_zib_binary()) +
                                 " deliver recvr senderid\n");
}

// Setup and stop must come from the tool ZIB_BINARY names, the delivery from the default one. The
// logged variables follow the same split: ZIB and LIVE name the copy in the direct runs and the
// default tool in the delivery.
TEST_F(GoldenCasesTest, ZibBinaryServesDirectRunsButNotTheDelivery) {
  // The space and the apostrophe in the name also show that the path reaches the direct runs and
  // their variables in one piece.
  const fs::path other = scratch() / "other zib's copy";
  fs::copy_file(default_zib_binary(), other);
  set("ZIB_BINARY", other.string());
  const fs::path log = log_calls();
  const CaseResult result = run_passing("golden_deliver", {{"FAKE_ZIB_LOG_VARIABLES", "ZIB,LIVE"}});
  EXPECT_TRUE(result.passed) << result.message;
  const std::string tool = slash_text(default_zib_binary());
  const std::string other_vars =
      " {ZIB=" + slash_text(other) + "} {LIVE=" + slash_text(other) + " live}";
  const std::string tool_vars = " {ZIB=" + tool + "} {LIVE=" + tool + " live}";
  EXPECT_EQ(read_bytes(log), other.string() + " setup recvr" + other_vars + "\n" + tool +
                                 " deliver recvr senderid" + tool_vars + "\n" + other.string() +
                                 " stop recvr" + other_vars + "\n");
}

// Unlike ZIB_BINARY, GOLDEN_ZIB replaces the default itself, so all three calls, the variables and
// the home's settings must name the same tool.
TEST_F(GoldenCasesTest, GoldenZibServesTheSettingsThePipelinesAndTheDirectRuns) {
  // A path that a shell would split, unquote or run a command from, were it not quoted: the run
  // in `injected` would make a file in the current folder.
  const fs::path injected = fs::current_path() / "injected";
  // Clears what an earlier run may have left, so that the check for the file further down speaks
  // of this run alone.
  fs::remove(injected);
  const fs::path folder = scratch() / "maintainer's zib $(touch injected)";
  fs::create_directories(folder);
  // The copy keeps the system's suffix for programs, which Windows needs to start it.
  const fs::path tool = folder / ("zib" + std::string(platform::executable_suffix()));
  fs::copy_file(default_zib_binary(), tool);
  set("GOLDEN_ZIB", platform::path_text(tool));
  EXPECT_EQ(default_zib_binary(), tool);
  EXPECT_EQ(zib_binary(), tool);

  const fs::path log = log_calls();
  const CaseResult result = run_passing("golden_deliver", {{"FAKE_ZIB_LOG_VARIABLES", "ZIB,LIVE"}});
  EXPECT_TRUE(result.passed) << result.message;
  const std::string vars = " {ZIB=" + slash_text(tool) + "} {LIVE=" + slash_text(tool) + " live}";
  EXPECT_EQ(read_bytes(log), tool.string() + " setup recvr" + vars + "\n" + slash_text(tool) +
                                 " deliver recvr senderid" + vars + "\n" + tool.string() +
                                 " stop recvr" + vars + "\n");
  // Had the shell run the command inside the folder's name, the file would be here now.
  EXPECT_FALSE(fs::exists(injected));

  // Made while GOLDEN_ZIB is set, so the settings file in the new home must name that tool, with
  // forward slashes.
  const auto home = try_make_isolated_home();
  ASSERT_TRUE(home) << detailed(home.error());
  EXPECT_EQ(read_bytes(home->path() / ".claude" / "settings.json"),
            settings_json(slash_text(tool)));
}

TEST_F(GoldenCasesTest, ZibBinaryThatIsNotTextIsStartedAsItsBytesNeverTheDefault) {
  if (!selftest::kRawBytesKept) GTEST_SKIP() << "values are always text on this system";
  // No tool is there: the case fails, where the default tool would pass it.
  set("ZIB_BINARY", "/nowhere/\xFF/zib");
  const CaseResult result = run_passing("golden_setup");
  EXPECT_FALSE(result.passed);
  // The byte 0xFF must come back unchanged in the message: a path turned into text on the way
  // would show a replacement character in its place.
  EXPECT_NE(result.message.find("failed to run zib.sh setup testid: at path \"/nowhere/\xFF/zib\""),
            std::string::npos)
      << result.message;
}

TEST_F(GoldenCasesTest, CasesRunSideBySideInHomesOfTheirOwn) {
  // Every case at once, each on its own thread, as the runner may run them; cases whose fake
  // settings clash with an earlier case's sit out.
  Settings all;
  std::vector<const TestEntry*> side_by_side;
  for (const TestEntry& entry : golden_tests()) {
    // These cases come in pairs that no single environment can satisfy: the deliveries expect exit
    // codes 12 and 13 from the same command, the stops 17 and 18.
    if (entry.name.starts_with("golden_deliver") || entry.name.starts_with("golden_stop")) continue;
    const Settings s = selftest::passing_settings(golden_name_of(entry.name));
    if (s.empty()) continue;  // a case the fake tool cannot pass yet: see the test above
    // A name taken with the same value does not clash; what counts is the same name with a
    // different value.
    const bool clashes = std::any_of(s.begin(), s.end(), [&all](const auto& setting) {
      return std::any_of(all.begin(), all.end(), [&setting](const auto& taken) {
        return taken.first == setting.first && taken.second != setting.second;
      });
    });
    if (clashes) continue;
    all.insert(all.end(), s.begin(), s.end());
    // Keeps a pointer into the table, so the entries must outlive this loop.
    side_by_side.push_back(&entry);
  }
  // Set once for all the chosen cases, before the first thread starts: the environment is shared
  // by all threads, and changing it while they read it would be a race.
  const FakeSettings fake(all);
  std::vector<std::thread> threads;
  // One counter per case, all made before the threads start. Each thread writes to its own element
  // and the vector no longer grows, so neither a lock nor a fresh reference is needed.
  std::vector<int> failures(side_by_side.size(), 0);
  // Standard error is captured for the whole process, so this starts before the threads and is
  // read after they are joined; the cases' reports may be mixed in it.
  testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < side_by_side.size(); ++i) {
    const TestEntry& entry = *side_by_side[i];
    // The counter is bound when the lambda is made; capturing `i` by reference would let a thread
    // read an index that has already moved on.
    threads.emplace_back([&entry, &failure = failures[i]] {
      // Several rounds make it likelier that the cases really overlap.
      for (int round = 0; round < 5; ++round) {
        try {
          entry.function(entry.context);
        } catch (const TestFailure&) {
          // Caught inside the thread because an exception that leaves a thread's function ends the
          // whole program.
          ++failure;
        }
      }
    });
  }
  // The joins come before the counters are read and before `fake` takes the settings back.
  for (auto& thread : threads) thread.join();
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failures, std::vector<int>(failures.size(), 0)) << reports;
}

}  // namespace
}  // namespace gz::golden
