// TerseReport: one mark per test, then the failures and the summary.
#include "runner/report/terse_report.hpp"

#include <string>
#include <utility>

namespace gz {

// Renders a run as a stream of single marks, wrapped into lines that close with a progress count,
// while a failure gets a line with its name. Three counters tie the calls together: run_start sets
// the total, each result raises the number written, and the column tells how many marks stand on
// the open line. Every result passes through either write_mark or the failure path of test_result,
// so it is counted once. run_finish then prints from the caller's tally.
TerseReport::TerseReport(ConsoleSink& sink, ConsoleReportSettings settings)
    : out_(sink, settings.use_color), settings_(std::move(settings)) {}

Written TerseReport::run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  total_ = test_count;
  return out_.text(start_line(test_count, shuffle_seed));
}

Written TerseReport::test_start(const TestEntry& entry) {
  // A padded benchmark name shows while it is measured, as in the pretty report.
  if (settings_.multithreaded || entry.kind != TestKind::Benchmark) return Unit{};
  return out_.text(test_label(entry, settings_.bench_name_width));
}

Written TerseReport::test_timeout(const TestEntry& entry) {
  // The marks go on after this line without a new count.
  return out_.text(long_running_line(entry, settings_.long_running_after));
}

Written TerseReport::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                 std::optional<Duration> /*duration*/, std::string_view /*output*/,
                                 const RunTally& /*tally*/) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      return write_mark(".", kGreen);
    case TestOutcome::Kind::Ignored:
      return write_mark("i", kYellow);
    case TestOutcome::Kind::Benchmarked:
      return write_mark("b", kGreen);
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded:
      break;
  }
  if (column_ != 0) write_progress();
  ++results_written_;
  out_.text(std::string(entry.name) + " --- ");
  out_.colored("FAILED", kRed);
  return out_.text("\n");
}

Written TerseReport::test_retry(const TestEntry& /*entry*/, const TestTry& /*failed_try*/) {
  return Unit{};
}

Written TerseReport::test_flaky(const TestEntry& /*entry*/, const FlakyResult& /*result*/,
                                const RunTally& /*tally*/) {
  return write_mark("f", kYellow);
}

Written TerseReport::slowest_tests(const std::vector<SlowTest>& slowest) {
  slowest_ = slowest;
  return Unit{};
}

Written TerseReport::write_mark(std::string_view mark, std::uint32_t color) {
  out_.colored(mark, color);
  ++results_written_;
  ++column_;
  if (column_ % (kMarksPerLine + 1) == kMarksPerLine) write_progress();
  return out_.status();
}

void TerseReport::write_progress() {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string progress = " ";
  progress += std::to_string(results_written_);
  progress += '/';
  progress += std::to_string(total_);
  progress += '\n';
  out_.text(progress);
  column_ = 0;
}

Written TerseReport::run_finish(const RunTally& tally, Duration run_duration) {
  if (settings_.show_output) write_results_section(out_, "successes", tally.successes);
  if (!tally.flaky_entries.empty()) write_results_section(out_, "flaky", tally.flaky_entries);
  // Time-limit failures count in the summary but have no list of their own here.
  if (tally.failed != 0) write_results_section(out_, "failures", tally.failures);
  write_summary(out_, tally, run_duration);
  if (total_ == 1 && tally.ignored_entries.size() == 1 &&
      tally.ignored_entries.front().entry.ignore_message) {
    const TestEntry& entry = tally.ignored_entries.front().entry;
    const std::string line = "test: " + std::string(entry.name) +
                             ", ignore_message: " + std::string(*entry.ignore_message) + "\n\n";
    out_.text(line);
  }
  out_.text(slowest_text(slowest_));
  return out_.status();
}

Written TerseReport::discovery_start() {
  return Unit{};
}

Written TerseReport::test_discovered(const TestEntry& entry, std::string_view kind_word) {
  return out_.text(discovered_line(entry, kind_word));
}

Written TerseReport::discovery_finish(const DiscoveryTotals& /*totals*/) {
  return Unit{};
}

}  // namespace gz
