// The settings for a run in CI through the real executable: retries and flaky tests, the slowest
// tests, and the failure's text in the JUnit file. golden_zib runs over the scratch suite root
// with fake_zib as its tool; a flaky tool keeps its memory of a first run in a file of the test's
// own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/json_escape.hpp"
#include "platform/process.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/suite_run.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::passing_settings;
using selftest::read_bytes;
using selftest::run_scratch_suite;
using selftest::SuiteRun;

// Most tests here make a flaky tool with a memory file: the first run finds none and fails, the
// next ones pass. A test that wants the failure again in a later run must remove that file first.
class CiRunsTest : public selftest::FakeSuiteTest {
 protected:
  void SetUp() override {
    FakeSuiteTest::SetUp();
    // Blessing rewrites golden files (BlessingRunsNoRetry turns stop_all.exitcode into 1), while
    // other tests count on 17 there, so each test starts from new ones.
    selftest::fresh_fake_golden_files();
    fs::create_directories(scratch() / "memory");
    set("FAKE_ZIB_LOG", tool_log().string());
  }

  fs::path tool_log() const { return scratch() / "calls.log"; }
  fs::path junit() const { return scratch() / "report.xml"; }

  // `zib stop --all` fails its first run (exit 1 where the golden file says 17) and passes after.
  void flaky_stop_all() {
    set("FAKE_ZIB_EXIT_STOP", "17");
    set("FAKE_ZIB_FIRST_RUN_STOP", (scratch() / "memory" / "stop_all").string());
  }

  // How many times the tool ran.
  std::size_t tool_runs() const {
    // Counts line feeds, one for each call of the tool. The log grows over all runs of a test, so
    // a second run's expectation includes the first run's calls.
    const std::string log = read_bytes(tool_log());
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }

  // Taken from the table's size, so that a new golden test does not break the expected summaries.
  // `kept` must not exceed that size, as the subtraction is unsigned.
  static std::string filtered_out(std::size_t kept) {
    return std::to_string(golden_tests().size() - kept) + " filtered out";
  }

  // The end of the pretty report of a run of golden_stop_all alone that failed: the list of
  // failures and the summary.
  static std::string stop_all_failed_end() {
    // `finished in Ts` matches only output that has gone through fixed().
    return "\n"
           "\n"
           "failures:\n"
           "    golden_stop_all\n"
           "\n"
           "test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
           filtered_out(1) + "; finished in Ts\n\n";
  }
};

// What changes from run to run made fixed: thread ids and source positions of failures, times.
std::string fixed(std::string text) {
  // `' (4711) panicked at a/b.cpp:12:5:` becomes `' (ID) panicked at a/b.cpp:L:C:`. The path is
  // kept through `$1`, so a report that names the wrong source file still fails the comparison.
  text = std::regex_replace(text, std::regex(R"(' \([0-9]+\) panicked at (\S+):[0-9]+:[0-9]+:)"),
                            "' (ID) panicked at $1:L:C:");
  text = std::regex_replace(text, std::regex(R"(finished in [0-9.]+s)"), "finished in Ts");
  text = std::regex_replace(text, std::regex(R"("exec_time": [0-9.]+)"), R"("exec_time": T)");
  text = std::regex_replace(text, std::regex(R"re(time="[0-9.]+")re"), R"(time="T")");
  // Asks for exactly three decimals: `    0.812s ` becomes `    T.TTTs `, while a time in another
  // form stays as it is and fails the comparison.
  return std::regex_replace(text, std::regex(R"(    [0-9]+\.[0-9]{3}s )"), "    T.TTTs ");
}

// The failure as it reads after fixed(): left is the exit code the tool gave, right the one in the
// golden file. The note is not part of it, because not every report has one.
const std::string kStopAllReport =
    "\n"
    "thread 'golden_stop_all' (ID) panicked at " +
    display_source_file("tests/golden_zib.cpp") +
    ":L:C:\n"
    "assertion `left == right` failed: exit code mismatch for stop_all\n"
    "  left: 1\n"
    " right: 17\n";
// Kept apart from the report because it follows only the first failure of a run: with three failed
// tries, tries 2 and 3 are expected without it.
const std::string kNote =
    "note: run with `GOLDEN_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

TEST_F(CiRunsTest, AToolThatFailsOnceIsRedWithoutRetries) {
  flaky_stop_all();
  const SuiteRun run = run_scratch_suite({"--exact", "golden_stop_all"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(fixed(run.out),
            "\n"
            "running 1 test\n"
            "test golden_stop_all ... FAILED\n"
            "\n"
            "failures:\n"
            "\n"
            "---- golden_stop_all stdout ----\n" +
                kStopAllReport + kNote + stop_all_failed_end());
  // The tool would pass if it were run again, so a count of 1 shows that the red result comes from
  // a single run.
  EXPECT_EQ(tool_runs(), 1U);
}

// Two retries mean three tries in all, hence `of 3`. The pass on try 2 ends the test and the third
// try is not used. The report must read the same with one thread and with two.
TEST_F(CiRunsTest, AToolThatFailsOnceIsFlakyWithRetriesInThePrettyReport) {
  flaky_stop_all();
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    // Does nothing the first time round. In the second it makes the tool forget its earlier run;
    // otherwise it would pass at once and nothing would be flaky.
    fs::remove(scratch() / "memory" / "stop_all");
    const SuiteRun run = run_scratch_suite(
        {"--test-threads", threads, "--exact", "golden_stop_all"}, {{"GOLDEN_TEST_RETRIES", "2"}});
    EXPECT_EQ(run.status, 0);
    // A flaky test is counted apart from the passed ones, hence `0 passed; 1 flaky`, and the
    // status is still 0. The first `flaky:` section holds the failed try's output, the second the
    // names.
    EXPECT_EQ(fixed(run.out),
              "\n"
              "running 1 test\n"
              "test golden_stop_all ... FAILED (try 1 of 3, retrying)\n"
              "test golden_stop_all ... ok (flaky: passed on try 2 of 3)\n"
              "\n"
              "flaky:\n"
              "\n"
              "---- golden_stop_all stdout ----\n"
              "---- try 1 of 3 ----\n" +
                  kStopAllReport + kNote +
                  "\n"
                  "flaky:\n"
                  "    golden_stop_all\n"
                  "\n"
                  "test result: ok. 0 passed; 1 flaky; 0 failed; 0 ignored; 0 measured; " +
                  filtered_out(1) + "; finished in Ts\n\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CiRunsTest, AFlakyTestInTheTerseJsonAndJunitReports) {
  flaky_stop_all();
  const std::vector<std::string> tests = {"--exact", "golden_stop_all", "golden_setup"};
  // golden_setup must pass on its first try, so that each report shows a plain pass beside a flaky
  // one.
  for (const auto& [name, value] : passing_settings("setup")) set(name, value);

  // One thread keeps the two results in a fixed order: `.` for golden_setup, then `f` for
  // golden_stop_all. The failed try gets no character of its own.
  std::vector<std::string> terse = {"-q", "--test-threads", "1"};
  terse.insert(terse.end(), tests.begin(), tests.end());
  const SuiteRun quiet = run_scratch_suite(terse, {{"GOLDEN_TEST_RETRIES", "1"}});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(fixed(quiet.out),
            "\n"
            "running 2 tests\n"
            ".f\n"
            "flaky:\n"
            "\n"
            "---- golden_stop_all stdout ----\n"
            "---- try 1 of 2 ----\n" +
                kStopAllReport + kNote +
                "\n"
                "flaky:\n"
                "    golden_stop_all\n"
                "\n"
                "test result: ok. 1 passed; 1 flaky; 0 failed; 0 ignored; 0 measured; " +
                filtered_out(2) + "; finished in Ts\n\n");

  fs::remove(scratch() / "memory" / "stop_all");
  std::vector<std::string> json = {"-Z",   "unstable-options", "--format",
                                   "json", "--test-threads",   "1"};
  json.insert(json.end(), tests.begin(), tests.end());
  // One run gives both the JSON events on standard output and the JUnit file, so the two are
  // checked on the same tries.
  const SuiteRun events = run_scratch_suite(json, {{"GOLDEN_TEST_UNSTABLE", "1"},
                                                   {"GOLDEN_TEST_RETRIES", "1"},
                                                   {"GOLDEN_TEST_JUNIT_PATH", junit().string()}});
  EXPECT_EQ(events.status, 0);
  // The failed try is a `retry` event that carries its output, and the test's closing `ok` event
  // has `flaky` and the try that passed. The source path goes through escape_json because it
  // stands inside a JSON string, where a backslash is doubled.
  EXPECT_EQ(fixed(events.out),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_setup\" }\n"
            "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\" }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_stop_all\" }\n"
            "{ \"type\": \"test\", \"name\": \"golden_stop_all\", \"event\": \"retry\", "
            "\"stdout\": \"\\nthread 'golden_stop_all' (ID) panicked at " +
                escape_json(display_source_file("tests/golden_zib.cpp")) +
                ":L:C:\\nassertion `left == right` failed: exit code mismatch for stop_all\\n "
                " left: 1\\n right: 17\\nnote: run with `GOLDEN_TEST_BACKTRACE=1` environment "
                "variable to display a backtrace\\n\", \"try\": 1, \"tries\": 2 }\n"
                "{ \"type\": \"test\", \"name\": \"golden_stop_all\", \"event\": \"ok\", "
                "\"flaky\": true, \"try\": 2, \"tries\": 2 }\n"
                "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"flaky\": 1, "
                "\"failed\": 0, \"ignored\": 0, \"measured\": 0, \"filtered_out\": " +
                std::to_string(golden_tests().size() - 2) + ", \"exec_time\": T }\n");

  // The JUnit file of that run: the failed try as a flakyFailure with its message and output.
  EXPECT_EQ(fixed(read_bytes(junit())),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
            "package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"2\" skipped=\"0\" >"
            "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\"/>"
            "<testcase classname=\"integration\" name=\"golden_stop_all\" time=\"T\">"
            "<flakyFailure message=\"assertion `left == right` failed: exit code mismatch for "
            "stop_all\" type=\"assert\"><system-out><![CDATA[]]>&#xA;<![CDATA[thread "
            "'golden_stop_all' (ID) panicked at " +
                display_source_file("tests/golden_zib.cpp") +
                ":L:C:]]>&#xA;<![CDATA[assertion `left == right` failed: exit code mismatch for "
                "stop_all]]>&#xA;<![CDATA[  left: 1]]>&#xA;<![CDATA[ right: 17]]>&#xA;<![CDATA["
                "note: run with `GOLDEN_TEST_BACKTRACE=1` environment variable to display a "
                "backtrace]]>&#xA;<![CDATA[]]></system-out></flakyFailure></testcase>"
                "<system-out/><system-err/></testsuite></testsuites>\n");

  // The same run's JUnit report on standard output has the same flakyFailure.
  fs::remove(scratch() / "memory" / "stop_all");
  std::vector<std::string> xml = {"-Z",    "unstable-options", "--format",
                                  "junit", "--test-threads",   "1"};
  xml.insert(xml.end(), tests.begin(), tests.end());
  // GOLDEN_TEST_JUNIT_PATH is not passed this time, so the file of the run before is still there
  // to compare with.
  const SuiteRun document =
      run_scratch_suite(xml, {{"GOLDEN_TEST_UNSTABLE", "1"}, {"GOLDEN_TEST_RETRIES", "1"}});
  EXPECT_EQ(document.status, 0);
  // Both sides go through fixed() because they come from two runs, with times and thread ids of
  // their own.
  EXPECT_EQ(fixed(document.out), fixed(read_bytes(junit())));
}

TEST_F(CiRunsTest, FlakyTestsFailTheRunWhenAskedTo) {
  flaky_stop_all();
  const SuiteRun run =
      run_scratch_suite({"-q", "--exact", "golden_stop_all"},
                        {{"GOLDEN_TEST_RETRIES", "1"}, {"GOLDEN_TEST_FLAKY", "fail"}});
  EXPECT_EQ(run.status, 101);
  // The verdict is FAILED although the count of failed tests stays 0: the flaky test keeps its own
  // count and only the run's result changes.
  EXPECT_NE(run.out.find("\ntest result: FAILED. 0 passed; 1 flaky; 0 failed; "), std::string::npos)
      << run.out;
  // The retry still took place: one run that failed and one that passed.
  EXPECT_EQ(tool_runs(), 2U);

  // `pass` is the default's word for it.
  fs::remove(scratch() / "memory" / "stop_all");
  const SuiteRun passing =
      run_scratch_suite({"-q", "--exact", "golden_stop_all"},
                        {{"GOLDEN_TEST_RETRIES", "1"}, {"GOLDEN_TEST_FLAKY", "pass"}});
  EXPECT_EQ(passing.status, 0);
}

TEST_F(CiRunsTest, AToolThatAlwaysFailsFailsEveryTryEachReported) {
  set("FAKE_ZIB_EXIT_STOP", "1");
  set("GOLDEN_TEST_JUNIT_PATH", junit().string());
  const SuiteRun run = run_scratch_suite({"--test-threads", "1", "--exact", "golden_stop_all"},
                                         {{"GOLDEN_TEST_RETRIES", "2"}});
  EXPECT_EQ(run.status, 101);
  // Only a try that has another after it is marked `retrying`; the last one gets the plain FAILED
  // line. The output of all three tries is listed under the one test.
  EXPECT_EQ(fixed(run.out),
            "\n"
            "running 1 test\n"
            "test golden_stop_all ... FAILED (try 1 of 3, retrying)\n"
            "test golden_stop_all ... FAILED (try 2 of 3, retrying)\n"
            "test golden_stop_all ... FAILED\n"
            "\n"
            "failures:\n"
            "\n"
            "---- golden_stop_all stdout ----\n"
            "---- try 1 of 3 ----\n" +
                kStopAllReport + kNote + "---- try 2 of 3 ----\n" + kStopAllReport +
                "---- try 3 of 3 ----\n" + kStopAllReport + stop_all_failed_end());
  EXPECT_EQ(tool_runs(), 3U);
  const std::string document = fixed(read_bytes(junit()));
  // Both kinds of element are expected with the same message and type, so this tail is shared by
  // the two searches below.
  const std::string message =
      "message=\"assertion `left == right` failed: exit code mismatch for stop_all\" "
      "type=\"assert\">";
  EXPECT_NE(document.find("<failure " + message), std::string::npos) << document;
  std::size_t reruns = 0;
  // Each search starts one past the last match, so every rerunFailure is counted once. With the
  // one `<failure` found above, the two make up the three tries.
  for (std::size_t at = document.find("<rerunFailure " + message); at != std::string::npos;
       at = document.find("<rerunFailure " + message, at + 1)) {
    ++reruns;
  }
  EXPECT_EQ(reruns, 2U) << document;
}

TEST_F(CiRunsTest, FailFastStopsAtTheFirstTestThatFailsItsLastTry) {
  // In table order: cleanup passes on its second try, stop_all fails both of its tries and ends
  // the run before unknown_cmd starts.
  set("FAKE_ZIB_EXIT_CLEANUP_SESSION", "11");
  set("FAKE_ZIB_FIRST_RUN_CLEANUP_SESSION", (scratch() / "memory" / "cleanup").string());
  set("FAKE_ZIB_EXIT_STOP", "1");
  // golden_unknown_cmd would pass if it ran, so its absence from the output can only come from the
  // early stop.
  for (const auto& [name, value] : passing_settings("unknown_cmd")) set(name, value);
  const SuiteRun run =
      run_scratch_suite({"-Z", "unstable-options", "--fail-fast", "--test-threads", "1", "--exact",
                         "golden_stop_all", "golden_unknown_cmd", "golden_cleanup_session_empty"},
                        {{"GOLDEN_TEST_UNSTABLE", "1"}, {"GOLDEN_TEST_RETRIES", "1"}});
  EXPECT_EQ(run.status, 101);
  // The header still counts 3 tests, as it is written before the stop. The failed first try of the
  // cleanup test does not end the run, because a retry was left for it.
  EXPECT_NE(fixed(run.out).find("\n"
                                "running 3 tests\n"
                                "test golden_cleanup_session_empty ... FAILED (try 1 of 2, "
                                "retrying)\n"
                                "test golden_cleanup_session_empty ... ok (flaky: passed on try 2 "
                                "of 2)\n"
                                "test golden_stop_all ... FAILED (try 1 of 2, retrying)\n"
                                "test golden_stop_all ... FAILED\n"
                                "\n"
                                "flaky:\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("golden_unknown_cmd"), std::string::npos) << run.out;
  // Two tries of the cleanup test and two of golden_stop_all; a start of golden_unknown_cmd would
  // have made it five.
  EXPECT_EQ(tool_runs(), 4U);
}

TEST_F(CiRunsTest, AnInterruptIsNeverTriedAgain) {
  // The tool and the interrupting program are given the same file, which ties the interrupt to a
  // tool that has started. The tool then sleeps forever, so the test cannot end by itself first.
  const fs::path tool_id = scratch() / "stop.id";
  set("FAKE_ZIB_PID_STOP", tool_id.string());
  set("FAKE_ZIB_SLEEP_STOP", "forever");
  set("INTERRUPTING_SUITE_WHEN", tool_id.string());
  set("GOLDEN_TEST_RETRIES", "3");
  platform::ChildSpec spec;
  spec.program = INTERRUPTING_SUITE;
  spec.args = {"--test-threads", "1", "--exact", "golden_stop_all"};
  // The deadline of one minute bounds the test if the interrupt does not end the program.
  const auto ending =
      platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
  // An ASSERT, because `ending` is dereferenced below and holds no result after an error.
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  const std::string name = selftest::kWindows ? "Ctrl-C" : "SIGINT";
  EXPECT_EQ(ending->err, "interrupted by " + name + ": 1 test did not finish: golden_stop_all\n");
  // The line stays open after `... `: neither a result nor a `retrying` mark is written for the
  // test that was cut off.
  EXPECT_EQ(ending->out, "\nrunning 1 test\ntest golden_stop_all ... ");
  // Three retries were allowed, so a single call shows that the interrupt used none of them.
  EXPECT_EQ(tool_runs(), 1U);
}

TEST_F(CiRunsTest, BlessingRunsNoRetry) {
  flaky_stop_all();
  // Blessing takes the first run's exit code, so the test passes at once and runs once.
  const SuiteRun run = run_scratch_suite({"--exact", "golden_stop_all"},
                                         {{"GOLDEN_TEST_RETRIES", "2"}, {"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tool_runs(), 1U);
  // The golden file said 17; it now holds the exit code of the tool's first, failing run.
  EXPECT_EQ(read_bytes(golden_dir() / "stop_all.exitcode"), "1\n");

  // A blessed test that fails another check is not run again either.
  set("FAKE_ZIB_EXIT_STOP", std::nullopt);
  set("FAKE_ZIB_FIRST_RUN_STOP", std::nullopt);
  // This test also looks for a marker in the standard error, which the fake tool is not set to
  // write here. Blessing does not put that right, so the test fails.
  const SuiteRun marker = run_scratch_suite({"--exact", "golden_stop_nonexistent"},
                                            {{"GOLDEN_TEST_RETRIES", "2"}, {"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(marker.status, 101);
  // The log still has the first run's call, so 2 means that this test ran the tool once.
  EXPECT_EQ(tool_runs(), 2U);
}

TEST_F(CiRunsTest, BadValuesStopTheProgramBeforeAnyTest) {
  // An empty value is refused like a wrong one, not taken as unset, and 101 retries are too many.
  const std::pair<std::string, std::string> cases[] = {
      {"GOLDEN_TEST_RETRIES", "-1"},  {"GOLDEN_TEST_RETRIES", "two"}, {"GOLDEN_TEST_RETRIES", ""},
      {"GOLDEN_TEST_RETRIES", "101"}, {"GOLDEN_TEST_FLAKY", "yes"},   {"GOLDEN_TEST_FLAKY", ""},
      {"GOLDEN_TEST_SLOWEST", "x"},   {"GOLDEN_TEST_SLOWEST", "-3"},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name + "=" + value);
    // No test is named, so a value that was let through would start the whole suite and leave
    // calls in the tool's log.
    const SuiteRun run = run_scratch_suite({}, {{name, value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
    // The line feed in front pins the message to the start of a line, and the setting must be
    // quoted with its value.
    EXPECT_NE(run.err.find("\n" + name + " is `" + value + "`, should be "), std::string::npos)
        << run.err;
  }
  // Stands after the loop, so it covers the runs of all the values.
  EXPECT_EQ(tool_runs(), 0U);
}

TEST_F(CiRunsTest, SlowestTestsFollowTheSummary) {
  for (const auto& [name, value] : passing_settings("list_empty")) set(name, value);
  for (const auto& [name, value] : passing_settings("unknown_cmd")) set(name, value);
  set("FAKE_ZIB_EXIT_STOP", "17");
  set("FAKE_ZIB_SLEEP_LIST", "0.8");
  set("FAKE_ZIB_SLEEP_FOOBAR", "0.4");
  const std::vector<std::string> tests = {"--exact", "golden_stop_all", "golden_list_empty",
                                          "golden_unknown_cmd"};
  // The times are made alike by fixed(), so what is checked is the order. The sleeps of 0.8 s and
  // 0.4 s lie far enough apart to keep it steady.
  const std::string slowest =
      "slowest 2 tests:\n"
      "    T.TTTs golden_list_empty\n"
      "    T.TTTs golden_unknown_cmd\n"
      "\n";

  std::vector<std::string> pretty = tests;
  const SuiteRun run = run_scratch_suite(pretty, {{"GOLDEN_TEST_SLOWEST", "2"}});
  EXPECT_EQ(run.status, 0);
  const std::string summary = "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; " +
                              filtered_out(3) + "; finished in Ts\n\n";
  EXPECT_TRUE(fixed(run.out).ends_with(summary + slowest)) << run.out;

  std::vector<std::string> terse = {"-q"};
  terse.insert(terse.end(), tests.begin(), tests.end());
  const SuiteRun quiet = run_scratch_suite(terse, {{"GOLDEN_TEST_SLOWEST", "2"}});
  // The line of dots already ends with a line feed, so substr(1) drops the one that opens
  // `summary`.
  EXPECT_EQ(fixed(quiet.out), "\nrunning 3 tests\n...\n" + summary.substr(1) + slowest);

  std::vector<std::string> json = {"-Z", "unstable-options", "--format", "json"};
  json.insert(json.end(), tests.begin(), tests.end());
  const SuiteRun events = run_scratch_suite(json, {{"GOLDEN_TEST_UNSTABLE", "1"},
                                                   {"GOLDEN_TEST_SLOWEST", "2"},
                                                   {"GOLDEN_TEST_JUNIT_PATH", junit().string()}});
  // The list is an event of its own, placed just before the suite's closing `ok` event.
  EXPECT_NE(fixed(events.out)
                .find("{ \"type\": \"suite\", \"event\": \"slowest\", \"tests\": [{ \"name\": "
                      "\"golden_list_empty\", \"exec_time\": T }, { \"name\": "
                      "\"golden_unknown_cmd\", \"exec_time\": T }] }\n{ \"type\": \"suite\", "
                      "\"event\": \"ok\""),
            std::string::npos)
      << events.out;
  // The JUnit file has every time already, and no list.
  EXPECT_EQ(read_bytes(junit()).find("slowest"), std::string::npos);

  // More than there are: every test that ran.
  const SuiteRun all = run_scratch_suite(terse, {{"GOLDEN_TEST_SLOWEST", "5"}});
  EXPECT_NE(fixed(all.out).find("slowest 3 tests:\n    T.TTTs golden_list_empty\n    T.TTTs "
                                "golden_unknown_cmd\n    T.TTTs golden_stop_all\n\n"),
            std::string::npos)
      << all.out;
}

// Exit code 18 lets the test get as far as its marker check, which then fails and quotes 2000
// bytes of standard error: a first line too long for the message attribute.
TEST_F(CiRunsTest, TheJunitFileGivesEachFailureItsFirstLineAndItsWholeReport) {
  set("FAKE_ZIB_EXIT_STOP", "18");
  set("FAKE_ZIB_STDERR_STOP", "x");
  set("FAKE_ZIB_REPEAT_STOP", "2000");
  const std::vector<std::string> tests = {"--exact", "golden_stop_nonexistent"};
  const SuiteRun run = run_scratch_suite(tests, {{"GOLDEN_TEST_JUNIT_PATH", junit().string()}});
  EXPECT_EQ(run.status, 101);
  const std::string line =
      "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: " + std::string(2000, 'x');
  // Line feeds are written as `&#xA;` between CDATA sections, so the note loses its own line feed
  // here and an empty section follows it.
  const std::string report =
      "<![CDATA[]]>&#xA;<![CDATA[thread 'golden_stop_nonexistent' (ID) "
      "panicked at " +
      display_source_file("tests/golden_zib.cpp") + ":L:C:]]>&#xA;<![CDATA[" + line +
      "]]>&#xA;<![CDATA[" + kNote.substr(0, kNote.size() - 1) + "]]>&#xA;<![CDATA[]]>";
  // The message is cut to 1024 characters: 64 of text before the quoted output, then 960 of the
  // 2000 `x`. The whole line is still in the report, which appears both in the failure element and
  // in system-out.
  EXPECT_EQ(fixed(read_bytes(junit())),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
            "package=\"test\" id=\"0\" errors=\"0\" failures=\"1\" tests=\"1\" skipped=\"0\" >"
            "<testcase classname=\"integration\" name=\"golden_stop_nonexistent\" time=\"T\">"
            "<failure message=\"" +
                line.substr(0, 1024) + "\" type=\"assert\">" + report + "</failure><system-out>" +
                report +
                "</system-out></testcase><system-out/><system-err/></testsuite></testsuites>\n");

  // The document on standard output keeps its bare failure element.
  const SuiteRun document = run_scratch_suite(
      {"-Z", "unstable-options", "--format", "junit", "--exact", "golden_stop_nonexistent"},
      {{"GOLDEN_TEST_UNSTABLE", "1"}});
  EXPECT_NE(document.out.find("<failure type=\"assert\"/><system-out>"), std::string::npos)
      << document.out;
}

}  // namespace
}  // namespace gz::golden
