// The tally's bookkeeping of one result.
#include "runner/execution/run_events.hpp"

namespace gz {

// Adds one result to a single counter and, except for benchmarks, moves its output into the list
// for that outcome.
void RunTally::record(const TestEntry& entry, const TestOutcome& outcome, std::string output) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      ++passed;
      successes.push_back({entry, std::move(output)});
      break;
    case TestOutcome::Kind::Failed:
      ++failed;
      failures.push_back({entry, std::move(output)});
      break;
    case TestOutcome::Kind::FailedWithMessage:
      ++failed;
      // The message follows the output directly: "x\n" and "boom" give "x\nnote: boom".
      failures.push_back({entry, std::move(output) + "note: " + outcome.message});
      break;
    case TestOutcome::Kind::Ignored:
      ++ignored;
      ignored_entries.push_back({entry, std::move(output)});
      break;
    case TestOutcome::Kind::Benchmarked:
      ++measured;
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      // Counted as failed but listed apart, so failed can exceed failures.size().
      ++failed;
      time_failures.push_back({entry, std::move(output)});
      break;
  }
}

}  // namespace gz
