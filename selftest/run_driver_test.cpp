// Tests of the run driver over small tables of in-process tests, with a recording formatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system_error.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/execution/shuffle.hpp"
#include "runner/execution/thread_count.hpp"
#include "runner/execution/thread_label.hpp"
#include "runner/report/run_reports.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/gate.hpp"
#include "selftest/support/process_settings.hpp"
#include "selftest/support/recording_formatter.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

using test_support::Gate;
using test_support::RecordingFormatter;
using Events = std::vector<std::string>;

void passes(const void* /*context*/) {}
// Also the body of tests that must not run: if an ignored or filtered entry with this body ran
// after all, its failure would show in the verdict and the tally.
void fails(const void* /*context*/) {
  fail("failed here");
}
// Prints the label of the thread it runs on, so that one captured line shows two things: the test
// ran under its own name, and what it wrote to std::cout reached its own result.
void prints_and_passes(const void* /*context*/) {
  std::cout << "printed by " << current_thread_label() << "\n";
}

// Outlives the single test, so a test that uses it closes it before the run starts. It is opened
// again from the formatter's on_event, which ties the release of the held test to a certain event.
Gate g_gate;
void waits_for_the_gate(const void* /*context*/) {
  g_gate.wait();
}

// Holds each test until `g_needed` tests have started, so that they all run at once.
std::mutex g_mutex;
std::condition_variable g_changed;
// Shared with the test threads and read or changed there under g_mutex. The test that uses the
// pair sets both numbers before it starts the run, when no test thread is waiting on them.
std::size_t g_started = 0;
std::size_t g_needed = 0;
void waits_for_the_others(const void* /*context*/) {
  std::unique_lock lock(g_mutex);
  ++g_started;
  g_changed.notify_all();
  // The count does not go down during a run. With four needed, t1 to t3 sleep here, t4 wakes them,
  // and t5 finds 5 >= 4 and goes straight through. A run with fewer threads than g_needed would
  // wait here without end.
  g_changed.wait(lock, [] { return g_started >= g_needed; });
}

TestEntry entry(std::string_view name, void (*function)(const void*)) {
  return test_support::function_entry(name, function, "selftest/run_driver_test.cpp", 7);
}

RunSettings threads(std::size_t count) {
  RunSettings settings;
  settings.thread_count = count;
  return settings;
}

// Keeps two kinds of bad end apart. An error means that the run itself broke off, while a value of
// false means that it ran to its verdict and some test failed. So a check of the result alone says
// nothing about the tests; the tests here look at the value for that.
Result<bool, Error> run(const std::vector<TestEntry>& table, RecordingFormatter& formatter,
                        const RunSettings& settings, const RunOptions& options = {}) {
  auto verdict = run_tests(options, table, formatter, settings);
  if (!verdict) return Err{verdict.error()};
  return verdict->passed;
}

TEST(RunDriver, SequentialRunReportsEachTestInOrderOnItsOwnThread) {
  std::vector<TestEntry> table = {entry("a_passes", passes), entry("b_fails", fails),
                                  entry("c_ignored", fails), entry("d_prints", prints_and_passes),
                                  entry("e_expected", passes)};
  // The ignored entry has a failing body and the last one a passing body that is expected to
  // panic. Both results therefore come from the settings of the entry and not from what its
  // function does.
  table[2].ignored = true;
  table[4].should_panic = PanicExpectation::expected();
  RecordingFormatter formatter;
  const auto passed = run(table, formatter, threads(1));
  ASSERT_TRUE(passed.has_value());
  EXPECT_FALSE(*passed);
  const Events expected = {"run_start 5 seed=none",
                           "test_start a_passes",
                           "test_result a_passes ok",
                           "test_start b_fails",
                           "test_result b_fails FAILED",
                           "test_start c_ignored",
                           "test_result c_ignored ignored",
                           "test_start d_prints",
                           "test_result d_prints ok",
                           "test_start e_expected",
                           "test_result e_expected FAILED: test did not panic as expected at " +
                               display_source_file("selftest/run_driver_test.cpp") + ":7:1",
                           "run_finish failed"};
  EXPECT_EQ(formatter.events, expected);
  EXPECT_EQ(formatter.results_before, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(formatter.outputs["d_prints"], "printed by d_prints\n");
  EXPECT_EQ(formatter.outputs["c_ignored"], "");
  // The text in the parentheses differs from run to run, so the search stops at the opening one.
  // The line break in front shows that the panic report starts on a line of its own.
  EXPECT_NE(formatter.outputs["b_fails"].find("\nthread 'b_fails' ("), std::string::npos);
  const RunTally& tally = formatter.final_tally;
  // The parts add up to the total: a and d passed, b and e failed, c was ignored, which gives 2 +
  // 2 + 1 = 5.
  EXPECT_EQ(tally.total, 5U);
  EXPECT_EQ(tally.filtered_out, 0U);
  EXPECT_EQ(tally.passed, 2U);
  EXPECT_EQ(tally.failed, 2U);
  EXPECT_EQ(tally.ignored, 1U);
  ASSERT_EQ(tally.failures.size(), 2U);
  // Failures are kept in the order in which they came, so index 0 is b_fails and index 1 is
  // e_expected. That test did not panic, so the note about the missing panic is what ends its
  // output.
  EXPECT_TRUE(tally.failures[1].output.ends_with(
      "note: test did not panic as expected at " +
      display_source_file("selftest/run_driver_test.cpp") + ":7:1"));
}

// Fails its first run after each reset and passes the later ones.
std::atomic<int> g_runs_of_flaky{0};
void fails_first(const void* /*context*/) {
  // fetch_add returns the value from before the addition: the first run gets 0 and fails, the
  // second gets 1 and passes. The counter also tells afterwards how many times the body ran.
  if (g_runs_of_flaky.fetch_add(1) == 0) fail("lost the race");
}

TEST(RunDriver, RetriesRunAFailedTestAgainInItsPlaceUntilItPasses) {
  for (const std::size_t width : {1U, 3U}) {
    SCOPED_TRACE(width);
    // Without this reset the second width would start at 2, and the flaky test would pass at its
    // first try.
    g_runs_of_flaky = 0;
    const std::vector<TestEntry> table = {entry("a_flaky", fails_first), entry("b_fails", fails),
                                          entry("c_ignored", fails), entry("d_passes", passes)};
    std::vector<TestEntry> with_ignored = table;
    with_ignored[2].ignored = true;
    RecordingFormatter formatter;
    RunOptions options;
    // Retries come on top of the first run, so two of them allow three tries, which is the 3 in
    // "1/3" and "2/3".
    options.retries = 2;
    options.slowest = 2;
    const auto passed = run(with_ignored, formatter, threads(width), options);
    ASSERT_TRUE(passed);
    EXPECT_FALSE(*passed);
    Events events = formatter.events;
    // Only one thread gives a fixed order of events. With three, the events of different tests can
    // mix, so that branch counts single events and leaves their order alone.
    if (width == 1) {
      // A try that fails with tries left is reported as test_retry; the last failure is the usual
      // test_result. A test that passes late gets test_flaky in place of a result, and its tries
      // follow one another before the next test starts.
      EXPECT_EQ(events, (Events{"run_start 4 seed=none", "test_start a_flaky",
                                "test_retry a_flaky 1/3 FAILED", "test_flaky a_flaky 2/3",
                                "test_start b_fails", "test_retry b_fails 1/3 FAILED",
                                "test_retry b_fails 2/3 FAILED", "test_result b_fails FAILED",
                                "test_start c_ignored", "test_result c_ignored ignored",
                                "test_start d_passes", "test_result d_passes ok",
                                // The slowest two of the three that ran.
                                events[12], "run_finish failed"}));
      EXPECT_TRUE(events[12].starts_with("slowest_tests ")) << events[12];
    } else {
      std::sort(events.begin(), events.end());
      EXPECT_EQ(std::count(events.begin(), events.end(), "test_start a_flaky"), 1);
      EXPECT_EQ(std::count(events.begin(), events.end(), "test_retry b_fails 2/3 FAILED"), 1);
      EXPECT_EQ(std::count(events.begin(), events.end(), "test_flaky a_flaky 2/3"), 1);
    }
    // One failed try and one passing one: the third try that the options allow is not used once
    // the test has passed.
    EXPECT_EQ(g_runs_of_flaky.load(), 2);
    const RunTally& tally = formatter.final_tally;
    // A flaky test has a count of its own and is not among the passed: here d_passes is the one
    // passed test, a_flaky the flaky one, b_fails the failed one and c_ignored the ignored one.
    EXPECT_EQ(tally.passed, 1U);
    EXPECT_EQ(tally.flaky, 1U);
    EXPECT_EQ(tally.failed, 1U);
    EXPECT_EQ(tally.ignored, 1U);
    // The passing try is a success too, for --show-output.
    EXPECT_EQ(tally.successes.size(), 2U);
    ASSERT_EQ(tally.flaky_entries.size(), 1U);
    EXPECT_TRUE(
        tally.flaky_entries[0].output.starts_with("---- try 1 of 3 ----\n\nthread 'a_flaky'"))
        << tally.flaky_entries[0].output;
    // Every try's report is in the failure.
    ASSERT_EQ(tally.failures.size(), 1U);
    const std::string& failure = tally.failures[0].output;
    for (const char* header :
         {"---- try 1 of 3 ----\n", "---- try 2 of 3 ----\n", "---- try 3 of 3 ----\n"}) {
      EXPECT_NE(failure.find(header), std::string::npos) << failure;
    }
  }
}

// With default options the first failure is final. It is reported as test_result and not as
// test_retry, and the counter shows that the body, which would have passed the second time, was
// not run again.
TEST(RunDriver, WithoutRetriesAFailedTestRunsOnce) {
  g_runs_of_flaky = 0;
  RecordingFormatter formatter;
  const auto passed = run({entry("a_flaky", fails_first)}, formatter, threads(1));
  ASSERT_TRUE(passed);
  EXPECT_FALSE(*passed);
  EXPECT_EQ(formatter.events, (Events{"run_start 1 seed=none", "test_start a_flaky",
                                      "test_result a_flaky FAILED", "run_finish failed"}));
  EXPECT_EQ(g_runs_of_flaky.load(), 1);
}

// An empty selection still gives the formatter a start and a finish, and its verdict is passed.
// The entries that did not match are counted as filtered out, here both of them.
TEST(RunDriver, FilterMatchingNothingStartsAndFinishesAnEmptyRun) {
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", fails)};
  RunOptions options;
  options.filters = {"nothing"};
  RecordingFormatter formatter;
  const auto passed = run(table, formatter, threads(4), options);
  ASSERT_TRUE(passed.has_value());
  EXPECT_TRUE(*passed);
  EXPECT_EQ(formatter.events, (Events{"run_start 0 seed=none", "run_finish passed"}));
  EXPECT_EQ(formatter.final_tally.filtered_out, 2U);
}

// In this mode the ignored mark selects a test instead of holding it back: b_ignored runs and gets
// a real result. The unmarked entry counts as filtered out, not as ignored, and its failing body
// would spoil the verdict if it ran.
TEST(RunDriver, OnlyIgnoredRunsTheIgnoredEntries) {
  std::vector<TestEntry> table = {entry("a", fails), entry("b_ignored", passes)};
  table[1].ignored = true;
  RunOptions options;
  options.ignored_mode = IgnoredMode::Only;
  RecordingFormatter formatter;
  const auto passed = run(table, formatter, threads(1), options);
  ASSERT_TRUE(passed.has_value());
  EXPECT_TRUE(*passed);
  EXPECT_EQ(formatter.events, (Events{"run_start 1 seed=none", "test_start b_ignored",
                                      "test_result b_ignored ok", "run_finish passed"}));
  EXPECT_EQ(formatter.final_tally.filtered_out, 1U);
}

// Both bodies fail when run, so a passed verdict with two ignored and none failed shows that
// neither was called. The sequential and the threaded path are both tried.
TEST(RunDriver, BenchModeWithoutTestsReportsEveryTestIgnored) {
  const std::vector<TestEntry> table = {entry("a", fails), entry("b", fails)};
  RunOptions options;
  options.bench_mode = true;
  options.run_tests = false;
  for (const std::size_t count : {1U, 3U}) {
    SCOPED_TRACE(count);
    RecordingFormatter formatter;
    const auto passed = run(table, formatter, threads(count), options);
    ASSERT_TRUE(passed.has_value());
    EXPECT_TRUE(*passed);
    EXPECT_EQ(formatter.final_tally.ignored, 2U);
    EXPECT_EQ(formatter.final_tally.failed, 0U);
  }
}

// The benchmark comes first in the table and still runs last: the kind of an entry goes before its
// place in the table.
TEST(RunDriver, BenchmarksRunAfterTheTestsInBenchMode) {
  std::vector<TestEntry> table = {entry("a_bench", passes), entry("b_test", passes)};
  table[0].kind = TestKind::Benchmark;
  RunOptions options;
  options.bench_mode = true;
  RecordingFormatter formatter;
  ASSERT_TRUE(run(table, formatter, threads(1), options).has_value());
  EXPECT_EQ(formatter.events,
            (Events{"run_start 2 seed=none", "test_start b_test", "test_result b_test ok",
                    "test_start a_bench", "test_result a_bench ok", "run_finish passed"}));
}

// The start event names three tests although c does not run, because the number is announced
// before the first failure can be known. After the failure comes run_finish at once, with no event
// for c.
TEST(RunDriver, FailFastSequentialStopsAfterTheFirstFailure) {
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", fails), entry("c", passes)};
  RunOptions options;
  options.fail_fast = true;
  RecordingFormatter formatter;
  const auto passed = run(table, formatter, threads(1), options);
  ASSERT_TRUE(passed.has_value());
  EXPECT_FALSE(*passed);
  EXPECT_EQ(formatter.events,
            (Events{"run_start 3 seed=none", "test_start a", "test_result a ok", "test_start b",
                    "test_result b FAILED", "run_finish failed"}));
}

// Two threads take a_fails and b_held, and the failure of the first ends the run while the second
// still waits. So b_held has a start but no result, and c not even a start. If the driver waited
// for b_held before it finished the report, this test would hang.
TEST(RunDriver, FailFastParallelFinishesWithoutWaitingForRunningTests) {
  g_gate.close();
  const std::vector<TestEntry> table = {entry("a_fails", fails),
                                        entry("b_held", waits_for_the_gate), entry("c", passes)};
  RunOptions options;
  options.fail_fast = true;
  RecordingFormatter formatter;
  // The held test is let go only once the run has finished; the run waits for it after that.
  formatter.on_event = [](const std::string& event) -> Written {
    if (event.starts_with("run_finish")) g_gate.open();
    return Unit{};
  };
  const auto passed = run(table, formatter, threads(2), options);
  ASSERT_TRUE(passed.has_value());
  EXPECT_FALSE(*passed);
  EXPECT_EQ(formatter.events,
            (Events{"run_start 3 seed=none", "test_start a_fails", "test_start b_held",
                    "test_result a_fails FAILED", "run_finish failed"}));
}

TEST(RunDriver, ParallelRunStartsUpToTheThreadCountBeforeAnyResult) {
  g_started = 0;
  // Must equal the thread count given to the run. A higher number could not be reached, and a
  // lower one would let a result in before the fourth start.
  g_needed = 4;
  std::vector<TestEntry> table;
  const char* names[] = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"};
  for (const char* name : names) table.push_back(entry(name, waits_for_the_others));
  RecordingFormatter formatter;
  const auto passed = run(table, formatter, threads(4));
  ASSERT_TRUE(passed.has_value());
  EXPECT_TRUE(*passed);
  // One run_start, nine starts, nine results and one run_finish make 20 events.
  ASSERT_EQ(formatter.events.size(), 20U);
  // Entry 0 is run_start, so entries 1 to 4 are the four starts that must come before the first
  // result.
  EXPECT_EQ(std::vector<std::string>(formatter.events.begin() + 1, formatter.events.begin() + 5),
            (Events{"test_start t1", "test_start t2", "test_start t3", "test_start t4"}));
  EXPECT_EQ(formatter.final_tally.passed, 9U);
  // Tests start in table order.
  std::vector<std::string> starts;
  for (const std::string& event : formatter.events) {
    // The prefix "test_start " is 11 characters long, so what is left is the bare test name.
    if (event.starts_with("test_start ")) starts.push_back(event.substr(11));
  }
  EXPECT_EQ(starts, (std::vector<std::string>(std::begin(names), std::end(names))));
}

// The test ends only when its warning has been reported, since that event opens the gate. Without
// a warning the run would hang; with a second one, the comparison of events would fail.
TEST(RunDriver, HeldTestGetsOneLongRunningWarning) {
  g_gate.close();
  const std::vector<TestEntry> table = {entry("held", waits_for_the_gate)};
  RecordingFormatter formatter;
  formatter.on_event = [](const std::string& event) -> Written {
    if (event.starts_with("test_timeout")) g_gate.open();
    return Unit{};
  };
  // Two threads are asked for although there is one test: a run on one thread gives no warnings,
  // and the gate would then stay closed.
  RunSettings settings = threads(2);
  settings.long_running_after = std::chrono::milliseconds(1);
  ASSERT_TRUE(run(table, formatter, settings).has_value());
  EXPECT_EQ(formatter.events,
            (Events{"run_start 1 seed=none", "test_start held", "test_timeout held",
                    "test_result held ok", "run_finish passed"}));
}

TEST(RunDriver, EveryTestPastItsDeadlineIsWarnedAboutOnceBeforeItsResult) {
  // With no time allowed, every deadline has passed when the runner next looks, and each test is
  // still running then: its result is taken out of the running set only after the warnings.
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", fails), entry("c", passes)};
  RunSettings settings = threads(2);
  settings.long_running_after = std::chrono::milliseconds(0);
  RecordingFormatter formatter;
  ASSERT_TRUE(run(table, formatter, settings).has_value());
  const auto& events = formatter.events;
  // An event that was not recorded gets the size of the list as its position, so a missing start
  // fails the comparison with the warning.
  const auto position = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) - events.begin();
  };
  for (const std::string name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(events.begin(), events.end(), "test_timeout " + name), 1);
    // The result line goes on with "ok" or "FAILED", so only its beginning is matched; the space
    // after the name keeps a longer name from matching.
    const auto result = std::find_if(events.begin(), events.end(), [&](const std::string& e) {
      return e.starts_with("test_result " + name + " ");
    });
    EXPECT_LT(position("test_start " + name), position("test_timeout " + name));
    EXPECT_LT(position("test_timeout " + name), result - events.begin());
  }
}

TEST(RunDriver, SequentialRunNeverWarns) {
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", passes)};
  RunSettings settings = threads(1);
  // A limit of zero makes tests overdue at once in a threaded run. That no test_timeout appears
  // here is therefore due to the single thread and not to fast tests.
  settings.long_running_after = std::chrono::milliseconds(0);
  RecordingFormatter formatter;
  ASSERT_TRUE(run(table, formatter, settings).has_value());
  EXPECT_EQ(formatter.events, (Events{"run_start 2 seed=none", "test_start a", "test_result a ok",
                                      "test_start b", "test_result b ok", "run_finish passed"}));
}

// Fixes the order that seed 42 gives for these nine names. A change to the shuffle or to its
// random numbers would make a seed noted from an earlier run give another order, and this test
// would fail. For example, golden_cleanup_session_empty is first in the table and runs seventh.
TEST(RunDriver, SeedShufflesTheGoldenNamesIntoTheKnownOrder) {
  std::vector<TestEntry> table;
  for (const char* name :
       {"golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
        "golden_list_empty", "golden_session_resume_empty", "golden_setup", "golden_stop_all",
        "golden_stop_nonexistent", "golden_unknown_cmd"}) {
    table.push_back(entry(name, passes));
  }
  RunOptions options;
  options.shuffle_seed = 42;
  RecordingFormatter formatter;
  ASSERT_TRUE(run(table, formatter, threads(1), options).has_value());
  std::vector<std::string> starts;
  for (const std::string& event : formatter.events) {
    if (event.starts_with("test_start ")) starts.push_back(event.substr(11));
  }
  EXPECT_EQ(formatter.events.front(), "run_start 9 seed=42");
  EXPECT_EQ(starts,
            (std::vector<std::string>{"golden_deliver", "golden_setup", "golden_deliver_no_target",
                                      "golden_unknown_cmd", "golden_session_resume_empty",
                                      "golden_stop_all", "golden_cleanup_session_empty",
                                      "golden_stop_nonexistent", "golden_list_empty"}));
}

// An error from the formatter is handed back as the error of the run, not turned into a failed
// verdict. The event that caused it is the last one recorded: no second result follows and no
// run_finish, with one thread or two.
TEST(RunDriver, OutputErrorEndsTheRunAtOnce) {
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", passes), entry("c", passes)};
  for (const std::size_t count : {1U, 2U}) {
    SCOPED_TRACE(count);
    RecordingFormatter formatter;
    formatter.on_event = [](const std::string& event) -> Written {
      if (event.starts_with("test_result")) return Err{platform::system_error(32)};
      return Unit{};
    };
    const auto passed = run(table, formatter, threads(count));
    ASSERT_FALSE(passed.has_value());
    EXPECT_EQ(passed.error(), platform::system_error(32));
    EXPECT_TRUE(formatter.events.back().starts_with("test_result"));
    EXPECT_EQ(std::count_if(formatter.events.begin(), formatter.events.end(),
                            [](const std::string& e) { return e.starts_with("test_result"); }),
              1);
  }
}

TEST(RunDriver, ThreadCountFromTheOptionsFirst) {
  const selftest::ScopedEnv competing(kThreadsVariable, "5");
  RunOptions options;
  EXPECT_EQ(run_thread_count(selftest::with_process_settings(options)),
            5U);  // the variable is read...
  options.test_threads = 3;
  EXPECT_EQ(run_thread_count(selftest::with_process_settings(options)),
            3U);  // ...and the option wins over it
}

TEST(RunDriver, SeedOnlyWhenGivenOrShuffling) {
  RunOptions options;
  EXPECT_EQ(run_seed(options), std::nullopt);
  // Zero is a seed like others and must not be taken for "no seed given".
  options.shuffle_seed = 0;
  EXPECT_EQ(run_seed(options), std::optional<std::uint64_t>(0));
  options.shuffle_seed.reset();
  // With shuffling on and no seed given, a seed is made up. Its value cannot be known beforehand,
  // so only its presence is checked.
  options.shuffle = true;
  EXPECT_TRUE(run_seed(options).has_value());
}

TEST(RunDriver, JunitFileReportGetsMeasuredDurationsEvenWithoutTimeReporting) {
  std::vector<TestEntry> table = {entry("a", passes), entry("b", fails), entry("c_ignored", fails)};
  table[2].ignored = true;
  for (const std::size_t count : {1U, 2U}) {
    SCOPED_TRACE(count);
    auto owned_report = std::make_unique<RecordingFormatter>();
    auto owned_timed = std::make_unique<RecordingFormatter>();
    // Taken before the pointers are moved away: ownership passes to the reports object, but the
    // formatters stay where they are. The references are good for as long as that object lives,
    // which is the rest of this loop body.
    RecordingFormatter& report = *owned_report;
    RecordingFormatter& timed = *owned_timed;
    RunReports reports(false);
    reports.add(std::move(owned_report), RunReports::Durations::Shown);
    reports.add(std::move(owned_timed), RunReports::Durations::Measured);
    const auto verdict = run_tests({}, table, reports, threads(count));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(verdict->passed);
    EXPECT_EQ(verdict->selected, table.size());
    // Both formatters see the same events in the same order, with two threads as well. They differ
    // in the durations alone: the Shown one gets none, as the default options ask for no times,
    // while the Measured one gets them for the tests that ran.
    EXPECT_EQ(timed.events, report.events);
    EXPECT_EQ(timed.final_tally.failed, 1U);
    EXPECT_EQ(report.durations["a"], std::nullopt);
    EXPECT_EQ(report.durations["b"], std::nullopt);
    EXPECT_TRUE(timed.durations["a"].has_value());
    EXPECT_TRUE(timed.durations["b"].has_value());
    // An ignored test never ran.
    EXPECT_EQ(timed.durations["c_ignored"], std::nullopt);
    EXPECT_EQ(timed.outputs["b"], report.outputs["b"]);
  }
}

// An event goes to the reports in the order in which they were added. The first has therefore
// recorded the result of a when the second refuses it, and after that neither hears of b or of a
// finish.
TEST(RunDriver, JunitFileReportErrorEndsTheRun) {
  const std::vector<TestEntry> table = {entry("a", passes), entry("b", passes)};
  auto owned_report = std::make_unique<RecordingFormatter>();
  auto owned_timed = std::make_unique<RecordingFormatter>();
  RecordingFormatter& report = *owned_report;
  owned_timed->on_event = [](const std::string& event) -> Written {
    if (event.starts_with("test_result")) return Err{platform::system_error(28)};
    return Unit{};
  };
  RunReports reports(false);
  reports.add(std::move(owned_report), RunReports::Durations::Shown);
  reports.add(std::move(owned_timed), RunReports::Durations::Measured);
  const auto passed = run_tests({}, table, reports, threads(1));
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error(), platform::system_error(28));
  EXPECT_EQ(report.events, (Events{"run_start 2 seed=none", "test_start a", "test_result a ok"}));
}

}  // namespace
}  // namespace gz
