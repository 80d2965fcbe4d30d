// The tally's update rule: which list and which count each outcome lands in.
#include "runner/vocabulary/run_events.hpp"

namespace gz {
namespace {

// "---- try N of M ----", then the try's output (and its runner's message), ended by a line feed.
void append_try(std::string& text, const TestTry& failed) {
  text +=
      "---- try " + std::to_string(failed.number) + " of " + std::to_string(failed.of) + " ----\n";
  text += failed.output;
  if (failed.outcome.kind == TestOutcome::Kind::FailedWithMessage) {
    text += "note: " + failed.outcome.message;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
}

}  // namespace

std::string outputs_of_tries(const std::vector<TestTry>& tries, std::size_t last_number,
                             std::string_view last) {
  std::string text;
  const std::size_t of = tries.empty() ? last_number : tries.front().of;
  for (const TestTry& failed : tries) append_try(text, failed);
  text += "---- try " + std::to_string(last_number) + " of " + std::to_string(of) + " ----\n";
  text += last;
  return text;
}

void RunTally::record_flaky(const TestEntry& entry, const FlakyResult& result) {
  ++flaky;
  std::string text;
  for (const TestTry& failed_try : result.failed_tries) append_try(text, failed_try);
  // The report's block ends the text with its own line feed.
  if (!text.empty()) text.pop_back();
  flaky_entries.push_back({entry, std::move(text)});
  // Its passing try is a success like any other (shown with --show-output).
  successes.push_back({entry, result.output});
}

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
