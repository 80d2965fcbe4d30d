// The lines of the JSON event report and of the JSON listing.
#include "runner/report/json_report.hpp"

#include <string>

#include "runner/report/json_text.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/seconds_text.hpp"

namespace gz {
namespace {

// Digits for a raw member, which takes text that is already JSON and so needs no quotes.
std::string number(std::uint64_t value) {
  return std::to_string(value);
}

std::string_view flag(bool value) {
  return value ? "true" : "false";
}

// A benchmark's line has its own type and no event member. The throughput is left out when it is
// 0.
std::string bench_line(const TestEntry& entry, const BenchFigures& figures) {
  JsonLine line;
  line.text("type", "bench")
      .text("name", entry.name)
      .raw("median", shortest_decimal(figures.median))
      .raw("deviation", shortest_decimal(figures.deviation));
  if (figures.mib_per_second != 0) line.raw("mib_per_second", number(figures.mib_per_second));
  return line.finish();
}

// The kinds are all listed without a default, so a compiler can warn when a new one is missing.
// The failing kinds share one word, and add_outcome_member tells them apart where there is more to
// say. test_result handles Benchmarked before it asks for a word.
std::string_view event_word(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Passed:
      return "ok";
    case TestOutcome::Kind::Ignored:
      return "ignored";
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded:
    case TestOutcome::Kind::Benchmarked:
      break;
  }
  return "failed";
}

// The suite's last line: `failed` failed tests, and the event `ok` only when `passed`.
JsonLine suite_line(const RunTally& tally, std::size_t failed, bool passed, Duration run_duration) {
  // The failed count and the verdict are parameters, not read from the tally, because
  // run_cut_short also counts the tests that were under way. The line is returned unfinished so
  // that a reason can still be added.
  JsonLine line;
  line.text("type", "suite")
      .text("event", passed ? "ok" : "failed")
      .raw("passed", number(tally.passed));
  if (tally.flaky != 0) line.raw("flaky", number(tally.flaky));
  line.raw("failed", number(failed))
      .raw("ignored", number(tally.ignored))
      .raw("measured", number(tally.measured))
      .raw("filtered_out", number(tally.filtered_out))
      .raw("exec_time", seconds_shortest(run_duration));
  return line;
}

// The member that says more about an outcome: the runner's message, the ignore message, or the
// reason of a time-limit failure.
void add_outcome_member(JsonLine& line, const TestEntry& entry, const TestOutcome& outcome) {
  // At most one member is added. A plain Failed outcome, or an ignored test without a message,
  // adds none.
  if (outcome.kind == TestOutcome::Kind::FailedWithMessage) {
    line.text("message", outcome.message);
  } else if (outcome.kind == TestOutcome::Kind::Ignored && entry.ignore_message) {
    line.text("message", *entry.ignore_message);
  } else if (outcome.kind == TestOutcome::Kind::TimeLimitExceeded) {
    line.text("reason", "time limit exceeded");
  }
}

}  // namespace

Written JsonReport::write_line(std::string_view line) {
  // Standard output is unbuffered: the one write puts the whole line out.
  return sink_.write_all(line);
}

Written JsonReport::run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  // Only run_cut_short reads this time, as run_finish is given its duration; run_start must
  // therefore come first for a cut-off run to report a true time.
  started_ = std::chrono::steady_clock::now();
  JsonLine line;
  line.text("type", "suite").text("event", "started").raw("test_count", number(test_count));
  if (shuffle_seed) line.raw("shuffle_seed", number(*shuffle_seed));
  return write_line(line.finish());
}

Written JsonReport::test_start(const TestEntry& entry) {
  return write_line(
      JsonLine().text("type", "test").text("event", "started").text("name", entry.name).finish());
}

Written JsonReport::test_timeout(const TestEntry& entry) {
  return write_line(
      JsonLine().text("type", "test").text("event", "timeout").text("name", entry.name).finish());
}

Written JsonReport::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                std::optional<Duration> duration, std::string_view output,
                                const RunTally& /*tally*/) {
  // A benchmark leaves here, so its duration and output are not written.
  if (outcome.kind == TestOutcome::Kind::Benchmarked) {
    return write_line(bench_line(entry, outcome.bench));
  }
  JsonLine line = result_members(entry, event_word(outcome.kind), outcome, duration, output);
  add_outcome_member(line, entry, outcome);
  return write_line(line.finish());
}

// The members that results, retries and flaky passes share. The line comes back unfinished: each
// caller adds its own members after these and then calls finish.
JsonLine JsonReport::result_members(const TestEntry& entry, std::string_view event,
                                    const TestOutcome& outcome, std::optional<Duration> duration,
                                    std::string_view output) const {
  JsonLine line;
  line.text("type", "test").text("name", entry.name).text("event", event);
  // Without a measured duration the member is absent, not zero.
  if (duration) line.raw("exec_time", seconds_shortest(*duration));
  // Output of a passed test is written only when show_output_ is set; for other outcomes it is
  // written whenever there is some.
  if (!output.empty() && (outcome.kind != TestOutcome::Kind::Passed || show_output_)) {
    line.text("stdout", output);
  }
  return line;
}

Written JsonReport::test_retry(const TestEntry& entry, const TestTry& failed_try) {
  // The event is `retry` while the outcome is still the failed one, so the output of the try is
  // written even without show_output_. A first try of three carries try 1 and tries 3.
  JsonLine line =
      result_members(entry, "retry", failed_try.outcome, failed_try.duration, failed_try.output);
  line.raw("try", number(failed_try.number)).raw("tries", number(failed_try.of));
  add_outcome_member(line, entry, failed_try.outcome);
  return write_line(line.finish());
}

Written JsonReport::test_flaky(const TestEntry& entry, const FlakyResult& result,
                               const RunTally& /*tally*/) {
  // The outcome given is a pass, so the output of the passing try follows the rule for passed
  // tests: it needs show_output_.
  JsonLine line =
      result_members(entry, "ok", TestOutcome::passed(), result.duration, result.output);
  line.raw("flaky", "true").raw("try", number(result.passed_on)).raw("tries", number(result.of));
  return write_line(line.finish());
}

Written JsonReport::slowest_tests(const std::vector<SlowTest>& slowest) {
  std::string tests = "[";
  for (const SlowTest& test : slowest) {
    // The text starts as "[", of size 1, so a comma goes before each member but the first. An
    // empty list gives [].
    if (tests.size() > 1) tests += ", ";
    std::string member = JsonLine()
                             .text("name", test.entry.name)
                             .raw("exec_time", seconds_shortest(test.duration))
                             .finish();
    // Left in, it would split the array, and so the event, over several lines.
    member.pop_back();  // the line feed that ends a line
    tests += member;
  }
  tests += "]";
  return write_line(
      JsonLine().text("type", "suite").text("event", "slowest").raw("tests", tests).finish());
}

Written JsonReport::run_finish(const RunTally& tally, Duration run_duration) {
  // Here the counts and the verdict are the tally's own, unlike in run_cut_short.
  return write_line(suite_line(tally, tally.failed, tally.run_passed(), run_duration).finish());
}

Written JsonReport::run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                                  std::string_view message) {
  // Each test under way gets a failed line of its own before the suite's last line, with the
  // message as its reason. The first write error ends the report at once.
  for (const CutOffTest& test : cut_off) {
    JsonLine line;
    line.text("type", "test")
        .text("name", test.entry.name)
        .text("event", "failed")
        .text("reason", message);
    if (auto written = write_line(line.finish()); !written) return written;
  }
  // A run cut short has failed, whether or not a test was under way.
  const auto run_duration =
      std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - started_);
  // The tally has no result for the cut-off tests, so they are added here: 1 failed and 2 cut off
  // give 3. The verdict is fixed to failed because the tally alone could still count as passed.
  JsonLine line = suite_line(tally, tally.failed + cut_off.size(), false, run_duration);
  line.text("reason", message);
  return write_line(line.finish());
}

Written JsonReport::discovery_start() {
  return write_line(JsonLine().text("type", "suite").text("event", "discovery").finish());
}

Written JsonReport::test_discovered(const TestEntry& entry, std::string_view kind_word) {
  // The type is the kind word given by the caller, and the event tells a listing line from a
  // run's. An entry without an ignore message gets an empty text, so each line has the same
  // members.
  return write_line(JsonLine()
                        .text("type", kind_word)
                        .text("event", "discovered")
                        .text("name", entry.name)
                        .raw("ignore", flag(entry.ignored))
                        .text("ignore_message", entry.ignore_message.value_or(""))
                        .text("source_path", display_source_file(entry.source_file))
                        .raw("start_line", number(entry.start_line))
                        .raw("start_col", number(entry.start_column))
                        .raw("end_line", number(entry.end_line))
                        .raw("end_col", number(entry.end_column))
                        .finish());
}

Written JsonReport::discovery_finish(const DiscoveryTotals& totals) {
  // Ignored entries are reported beside the total and not added to it: 3 tests and 2 benchmarks
  // give a total of 5, however many are ignored.
  return write_line(JsonLine()
                        .text("type", "suite")
                        .text("event", "completed")
                        .raw("tests", number(totals.tests))
                        .raw("benchmarks", number(totals.benchmarks))
                        .raw("total", number(totals.tests + totals.benchmarks))
                        .raw("ignored", number(totals.ignored))
                        .finish());
}

}  // namespace gz
