// PrettyReport: one line per test, then the sections and the summary.
#include "runner/report/pretty_report.hpp"

#include <utility>

#include "runner/vocabulary/seconds_text.hpp"

namespace gz {

// Writes a test's line in two halves, the label and then the result, and keeps the line whole
// whichever way the run is threaded. With one thread test_start leaves the line open and the
// result closes it; with several, the result call writes both halves. Sections, summary and
// slowest tests follow in run_finish. Results of the writes in between are dropped, and each call
// hands back that of its last write or the writer's status.
PrettyReport::PrettyReport(ConsoleSink& sink, ConsoleReportSettings settings)
    : out_(sink, settings.use_color), settings_(std::move(settings)) {}

Written PrettyReport::run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return out_.text(start_line(test_count, shuffle_seed));
}

Written PrettyReport::test_start(const TestEntry& entry) {
  // With several threads the results come in any order; the label waits for its result.
  if (settings_.multithreaded) return Unit{};
  return out_.text(test_label(entry, settings_.bench_name_width));
}

Written PrettyReport::test_timeout(const TestEntry& entry) {
  return out_.text(long_running_line(entry, settings_.long_running_after));
}

Written PrettyReport::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                  std::optional<Duration> duration, std::string_view /*output*/,
                                  const RunTally& /*tally*/) {
  // Label and result go out within this one call, so that results arriving in any order still each
  // follow their own label. With one thread test_start, or test_retry for a later try, has written
  // it already.
  if (settings_.multithreaded) out_.text(test_label(entry, settings_.bench_name_width));
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      out_.colored("ok", kGreen);
      break;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded:
      write_failed_word(outcome);
      break;
    case TestOutcome::Kind::Ignored:
      if (entry.ignore_message) {
        out_.colored("ignored, " + std::string(*entry.ignore_message), kYellow);
      } else {
        out_.colored("ignored", kYellow);
      }
      break;
    case TestOutcome::Kind::Benchmarked:
      out_.text("bench: " + outcome.message);
      break;
  }
  // Both are needed: write_time reads the time options without a check, and a result may come with
  // no duration.
  if (settings_.time_options && duration) write_time(entry, *duration);
  return out_.text("\n");
}

// Shared by test_result and test_retry, so that a failed try and a final failure read alike. It
// leaves the line open for a retry note or a time.
void PrettyReport::write_failed_word(const TestOutcome& outcome) {
  out_.colored(outcome.kind == TestOutcome::Kind::TimeLimitExceeded ? "FAILED (time limit exceeded)"
                                                                    : "FAILED",
               kRed);
}

Written PrettyReport::test_retry(const TestEntry& entry, const TestTry& failed_try) {
  if (settings_.multithreaded) out_.text(test_label(entry, settings_.bench_name_width));
  write_failed_word(failed_try.outcome);
  out_.text(retry_note(failed_try));
  if (settings_.time_options && failed_try.duration) write_time(entry, *failed_try.duration);
  out_.text("\n");
  // The next try starts at once; as at the first, its label shows while it runs.
  if (!settings_.multithreaded) out_.text(test_label(entry, settings_.bench_name_width));
  return out_.status();
}

// Stands in for test_result when a test passed on a later try: it closes the line that the last
// test_retry left open in a single-threaded run.
Written PrettyReport::test_flaky(const TestEntry& entry, const FlakyResult& result,
                                 const RunTally& /*tally*/) {
  if (settings_.multithreaded) out_.text(test_label(entry, settings_.bench_name_width));
  out_.colored("ok", kGreen);
  out_.colored(flaky_note(result), kYellow);
  if (settings_.time_options && result.duration) write_time(entry, *result.duration);
  return out_.text("\n");
}

// Copied, because the list is printed only by run_finish; it has to arrive before that call to be
// shown.
Written PrettyReport::slowest_tests(const std::vector<SlowTest>& slowest) {
  slowest_ = slowest;
  return Unit{};
}

void PrettyReport::write_time(const TestEntry& entry, Duration duration) {
  const std::string annotation = " <" + seconds_fixed(duration, 3) + "s>";
  const TimeThreshold& threshold = settings_.time_options->threshold(entry.origin);
  // Critical is tried first, since a duration past it is normally past warn too and would
  // otherwise show yellow.
  if (duration >= threshold.critical) {
    out_.colored(annotation, kRed);
  } else if (duration >= threshold.warn) {
    out_.colored(annotation, kYellow);
  } else {
    out_.text(annotation);
  }
}

Written PrettyReport::run_finish(const RunTally& tally, Duration run_duration) {
  if (settings_.show_output) write_results_section(out_, "successes", tally.successes);
  // The failed tries of the tests that passed on a later one: what the hunt for flakiness needs.
  if (!tally.flaky_entries.empty()) write_results_section(out_, "flaky", tally.flaky_entries);
  if (tally.failed != 0) {
    // Each list gets its section only when it has entries, so a run whose failures were all time
    // limits shows no empty "failures" section.
    if (!tally.failures.empty()) write_results_section(out_, "failures", tally.failures);
    if (!tally.time_failures.empty()) {
      write_results_section(out_, "failures (time limit exceeded)", tally.time_failures);
    }
  }
  write_summary(out_, tally, run_duration);
  out_.text(slowest_text(slowest_));
  return out_.status();
}

Written PrettyReport::discovery_start() {
  return Unit{};
}

Written PrettyReport::test_discovered(const TestEntry& entry, std::string_view kind_word) {
  return out_.text(discovered_line(entry, kind_word));
}

Written PrettyReport::discovery_finish(const DiscoveryTotals& totals) {
  if (totals.tests != 0 || totals.benchmarks != 0) out_.text("\n");
  return out_.text(discovery_count_line(totals));
}

}  // namespace gz
