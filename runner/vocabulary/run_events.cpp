// The tally's update rule: which list and which count each outcome lands in.
#include "runner/vocabulary/run_events.hpp"

namespace gz {

void RunTally::record(const TestEntry& entry, const TestOutcome& outcome, std::string output) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      ++passed;
      successes.push_back({entry, std::move(output)});
      return;
    case TestOutcome::Kind::Failed:
      ++failed;
      failures.push_back({entry, std::move(output)});
      return;
    case TestOutcome::Kind::FailedWithMessage:
      ++failed;
      // No line feed after the note: the report's block ends every output with its own.
      output += "note: ";
      output += outcome.message;
      failures.push_back({entry, std::move(output)});
      return;
    case TestOutcome::Kind::Ignored:
      ++ignored;
      ignored_entries.push_back({entry, std::move(output)});
      return;
    case TestOutcome::Kind::Benchmarked:
      ++measured;
      return;
    case TestOutcome::Kind::TimeLimitExceeded:
      ++failed;
      time_failures.push_back({entry, std::move(output)});
      return;
  }
}

}  // namespace gz
