// RunReports: every call to each member in order, durations as each member takes them, and the
// first output error ending the call.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_error.hpp"
#include "runner/report/run_reports.hpp"
#include "selftest/support/recording_formatter.hpp"

namespace gz {
namespace {

using test_support::RecordingFormatter;
using Events = std::vector<std::string>;

// The formatters belong to the RunReports they were added to; these plain pointers only look into
// them, so they must not be used after that object is gone.
struct Members {
  RecordingFormatter* shown = nullptr;
  RecordingFormatter* measured = nullptr;
};

// Takes the plain pointers before the moves, because a moved-from unique_ptr is null. The order of
// the two add calls matters: the shown member comes first, and TheFirstOutputErrorEndsTheCall
// relies on it being called before the measured one.
Members add_both(RunReports& reports) {
  auto shown = std::make_unique<RecordingFormatter>();
  auto measured = std::make_unique<RecordingFormatter>();
  const Members members{shown.get(), measured.get()};
  reports.add(std::move(shown), RunReports::Durations::Shown);
  reports.add(std::move(measured), RunReports::Durations::Measured);
  return members;
}

// Only the name is filled in; the other fields keep their defaults, since the expected events tell
// tests apart by name alone.
TestEntry named(std::string_view name) {
  TestEntry entry;
  entry.name = name;
  return entry;
}

TEST(RunReports, EveryMemberHearsEveryEventInTurn) {
  RunReports reports(false);
  const Members members = add_both(reports);
  RunTally tally;
  tally.failed = 1;
  // Each call answers a Written that is true when no output error occurred, so ASSERT_TRUE stops
  // the test at the first call that fails.
  ASSERT_TRUE(reports.run_start(1, std::nullopt));
  ASSERT_TRUE(reports.test_start(named("a")));
  ASSERT_TRUE(reports.test_timeout(named("a")));
  ASSERT_TRUE(reports.test_result(named("a"), TestOutcome::failed(), std::nullopt, "out", {}));
  ASSERT_TRUE(reports.run_finish(tally, Duration::zero()));
  const Events expected = {"run_start 1 seed=none", "test_start a", "test_timeout a",
                           "test_result a FAILED", "run_finish failed"};
  // Whole lists are compared, so a missing, doubled or swapped event fails for either member, not
  // just a wrong one.
  EXPECT_EQ(members.shown->events, expected);
  EXPECT_EQ(members.measured->events, expected);
  EXPECT_EQ(members.measured->outputs["a"], "out");
}

TEST(RunReports, EveryMemberHearsTheTriesTheFlakyResultAndTheSlowestList) {
  // Both settings run the same calls, because only the durations of the shown member may differ
  // between them.
  for (const bool report_time : {false, true}) {
    SCOPED_TRACE(report_time);
    RunReports reports(report_time);
    const Members members = add_both(reports);
    const Duration took = std::chrono::milliseconds(7);
    // Try 1 of 3 failed; the flaky result below then carries 2 of 3 and holds this failed try in
    // its list.
    const TestTry failed{1, 3, TestOutcome::failed(), took, "try out"};
    ASSERT_TRUE(reports.test_retry(named("a"), failed));
    ASSERT_TRUE(reports.test_flaky(named("a"), FlakyResult{2, 3, took, "out", {failed}}, {}));
    ASSERT_TRUE(reports.slowest_tests({SlowTest{named("a"), took}, SlowTest{named("b"), took}}));
    const Events expected = {"test_retry a 1/3 FAILED", "test_flaky a 2/3", "slowest_tests a b"};
    EXPECT_EQ(members.shown->events, expected);
    EXPECT_EQ(members.measured->events, expected);
    // The try's output was "try out", so finding "out" here means the final result's output is the
    // one kept under the plain name.
    EXPECT_EQ(members.measured->outputs["a"], "out");
    // The times of tries are shown as the times of results are.
    const std::optional<Duration> shown =
        report_time ? std::optional<Duration>(took) : std::nullopt;
    // A try's time is looked up under "a try 1" and the final one under "a". With report_time
    // false both are empty for the shown member; with true both are 7 ms. The measured member gets
    // 7 ms either way.
    EXPECT_EQ(members.shown->durations["a try 1"], shown);
    EXPECT_EQ(members.shown->durations["a"], shown);
    EXPECT_EQ(members.measured->durations["a try 1"], std::optional<Duration>(took));
    EXPECT_EQ(members.measured->durations["a"], std::optional<Duration>(took));
  }
}

TEST(RunReports, ACutShortRunReachesEveryMember) {
  RunReports reports(false);
  const Members members = add_both(reports);
  const std::vector<CutOffTest> cut_off = {CutOffTest{named("a"), std::chrono::seconds(1)}};
  ASSERT_TRUE(reports.run_cut_short(RunTally{}, cut_off, "interrupted by SIGINT"));
  // One call gives exactly one event in each member, with the reason text passed on unchanged.
  EXPECT_EQ(members.shown->events, Events{"run_cut_short 1 interrupted by SIGINT"});
  EXPECT_EQ(members.measured->events, Events{"run_cut_short 1 interrupted by SIGINT"});
}

TEST(RunReports, ShownDurationsOnlyWhenTheRunReportsTimes) {
  const Duration measured = std::chrono::milliseconds(5);
  for (const bool report_time : {false, true}) {
    SCOPED_TRACE(report_time);
    RunReports reports(report_time);
    const Members members = add_both(reports);
    ASSERT_TRUE(reports.test_result(named("a"), TestOutcome::passed(), measured, "", {}));
    // An ignored test has no duration at all, so even with report_time true the shown member must
    // get none, not a zero.
    ASSERT_TRUE(reports.test_result(named("b"), TestOutcome::ignored(), std::nullopt, "", {}));
    EXPECT_EQ(members.shown->durations["a"],
              report_time ? std::optional<Duration>(measured) : std::nullopt);
    EXPECT_EQ(members.measured->durations["a"], std::optional<Duration>(measured));
    EXPECT_EQ(members.shown->durations["b"], std::nullopt);
    EXPECT_EQ(members.measured->durations["b"], std::nullopt);
  }
}

TEST(RunReports, TheFirstOutputErrorEndsTheCall) {
  RunReports reports(false);
  const Members members = add_both(reports);
  // The hook sits on the member that was added first and refuses only test_start. The run_start
  // before it still succeeds, which shows that both members were being reached until the error.
  members.shown->on_event = [](const std::string& event) -> Written {
    if (event.starts_with("test_start")) return Err{platform::system_error(28)};
    return Unit{};
  };
  ASSERT_TRUE(reports.run_start(1, std::nullopt));
  const Written started = reports.test_start(named("a"));
  ASSERT_FALSE(started.has_value());
  // The error comes back to the caller as the member gave it, with the same code.
  EXPECT_EQ(started.error(), platform::system_error(28));
  // The second member knows run_start but not test_start: the call ended at the first member's
  // error instead of going on to the rest.
  EXPECT_EQ(members.measured->events, Events{"run_start 1 seed=none"});
}

}  // namespace
}  // namespace gz
