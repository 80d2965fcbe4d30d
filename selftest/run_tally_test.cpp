// Tests of the tally's update rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/vocabulary/run_events.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

// Gathers the four counters and the four list sizes of a tally into one value. One comparison then
// also shows that an outcome touched nothing else, and the defaulted operator compares all eight
// members.
struct Counts {
  std::size_t passed, failed, ignored, measured;
  std::size_t successes, failures, time_failures, ignored_entries;
  friend bool operator==(const Counts&, const Counts&) = default;
};

// The values are matched by position, so this order, the members of Counts and the rows of the
// case table must stay in step.
Counts counts_of(const RunTally& tally) {
  return {tally.passed,
          tally.failed,
          tally.ignored,
          tally.measured,
          tally.successes.size(),
          tally.failures.size(),
          tally.time_failures.size(),
          tally.ignored_entries.size()};
}

struct RecordCase {
  std::string_view label;
  TestOutcome outcome;
  Counts expected;
  // Where the record lands and the output stored with it; empty when no list takes it.
  std::vector<TestRecord> RunTally::*list;
  std::string stored_output;
};

// The counts and the lists do not match one to one. A time limit exceeded counts as failed but
// goes into time_failures, hence {0, 1, 0, 0, 0, 0, 1, 0}, and a benchmark is counted as measured
// while no list takes it.
TEST(RunTally, EachOutcomeLandsInItsCountAndList) {
  const RecordCase cases[] = {
      {"passed", TestOutcome::passed(), {1, 0, 0, 0, 1, 0, 0, 0}, &RunTally::successes, "out\n"},
      {"failed", TestOutcome::failed(), {0, 1, 0, 0, 0, 1, 0, 0}, &RunTally::failures, "out\n"},
      {"failed with message",
       TestOutcome::failed_with_message("test did not panic as expected"),
       {0, 1, 0, 0, 0, 1, 0, 0},
       &RunTally::failures,
       "out\nnote: test did not panic as expected"},
      {"ignored",
       TestOutcome::ignored(),
       {0, 0, 1, 0, 0, 0, 0, 1},
       &RunTally::ignored_entries,
       "out\n"},
      {"benchmarked",
       TestOutcome::benchmarked({}, "1 ns/iter"),
       {0, 0, 0, 1, 0, 0, 0, 0},
       nullptr,
       ""},
      {"time limit exceeded",
       TestOutcome::time_limit_exceeded(),
       {0, 1, 0, 0, 0, 0, 1, 0},
       &RunTally::time_failures,
       "out\n"},
  };
  const TestEntry entry = test_support::named_entry("golden_setup");
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh tally for each case, so that results_received() has to be exactly 1.
    RunTally tally;
    // Values other than zero, so that a record() that changed or cleared the total or the filtered
    // count would be noticed.
    tally.total = 9;
    tally.filtered_out = 2;
    tally.record(entry, c.outcome, "out\n");
    EXPECT_EQ(counts_of(tally), c.expected);
    EXPECT_EQ(tally.results_received(), 1u);
    EXPECT_EQ(tally.total, 9u);
    EXPECT_EQ(tally.filtered_out, 2u);
    if (c.list != nullptr) {
      // Reads the list through the pointer to member; c.list is evaluated before .* is applied.
      // The benchmark's null pointer must not get here, hence the test above.
      const std::vector<TestRecord>& list = tally.*c.list;
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].entry.name, "golden_setup");
      EXPECT_EQ(list[0].output, c.stored_output);
    }
  }
}

TEST(RunTally, NoteFollowsEmptyOutputAndListsKeepArrivalOrder) {
  const TestEntry first = test_support::named_entry("golden_stop_all");
  const TestEntry second = test_support::named_entry("golden_deliver");
  const TestEntry third = test_support::named_entry("golden_setup");
  RunTally tally;
  // With no output the note stands alone, as "note: boom", without a line break before it. The
  // names arrive against their alphabetical order, golden_stop_all before golden_deliver, so a
  // sorted list would fail the checks below.
  tally.record(first, TestOutcome::failed_with_message("boom"), "");
  tally.record(second, TestOutcome::failed(), "x");
  tally.record(third, TestOutcome::passed(), "");
  ASSERT_EQ(tally.failures.size(), 2u);
  EXPECT_EQ(tally.failures[0].entry.name, "golden_stop_all");
  EXPECT_EQ(tally.failures[0].output, "note: boom");
  EXPECT_EQ(tally.failures[1].entry.name, "golden_deliver");
  EXPECT_EQ(tally.failures[1].output, "x");
  EXPECT_EQ(tally.successes.size(), 1u);
  EXPECT_EQ(tally.results_received(), 3u);
}

}  // namespace
}  // namespace gz
