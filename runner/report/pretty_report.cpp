// PrettyReport: one line per test, then the sections and the summary.
#include "runner/report/pretty_report.hpp"

#include <utility>

#include "runner/vocabulary/seconds_text.hpp"

namespace gz {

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
  if (settings_.multithreaded) {
    if (auto written = out_.text(test_label(entry, settings_.bench_name_width)); !written) {
      return written;
    }
  }
  Written word = Unit{};
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      word = out_.colored("ok", kGreen);
      break;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
      word = out_.colored("FAILED", kRed);
      break;
    case TestOutcome::Kind::Ignored:
      word = entry.ignore_message
                 ? out_.colored("ignored, " + std::string(*entry.ignore_message), kYellow)
                 : out_.colored("ignored", kYellow);
      break;
    case TestOutcome::Kind::Benchmarked:
      word = out_.text("bench: " + outcome.message);
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      word = out_.colored("FAILED (time limit exceeded)", kRed);
      break;
  }
  if (!word) return word;
  if (settings_.time_options && duration) {
    if (auto written = write_time(entry, *duration); !written) return written;
  }
  return out_.text("\n");
}

Written PrettyReport::write_time(const TestEntry& entry, Duration duration) {
  const std::string annotation = " <" + seconds_fixed(duration, 3) + "s>";
  const TimeThreshold& threshold = settings_.time_options->threshold(entry.origin);
  if (duration >= threshold.critical) return out_.colored(annotation, kRed);
  if (duration >= threshold.warn) return out_.colored(annotation, kYellow);
  return out_.text(annotation);
}

Written PrettyReport::run_finish(const RunTally& tally, Duration run_duration) {
  if (settings_.show_output) {
    if (auto written = write_results_section(out_, "successes", tally.successes); !written) {
      return written;
    }
  }
  if (tally.failed != 0) {
    if (!tally.failures.empty()) {
      if (auto written = write_results_section(out_, "failures", tally.failures); !written) {
        return written;
      }
    }
    if (!tally.time_failures.empty()) {
      if (auto written =
              write_results_section(out_, "failures (time limit exceeded)", tally.time_failures);
          !written) {
        return written;
      }
    }
  }
  if (auto written = write_summary(out_, tally, run_duration); !written) {
    return written;
  }
  return Unit{};
}

Written PrettyReport::discovery_start() {
  return Unit{};
}

Written PrettyReport::test_discovered(const TestEntry& entry, std::string_view kind_word) {
  return out_.text(discovered_line(entry, kind_word));
}

Written PrettyReport::discovery_finish(const DiscoveryTotals& totals) {
  if (totals.tests != 0 || totals.benchmarks != 0) {
    if (auto written = out_.text("\n"); !written) return written;
  }
  return out_.text(discovery_count_line(totals));
}

}  // namespace gz
