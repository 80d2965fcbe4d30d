// PrettyReport: the console report with one line per test.
#pragma once

#include "runner/report/console_writer.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// "test {name} ... ok" per result, then the sections and the summary line. In a single-threaded
/// run the label goes out when the test starts, so a hanging test can be seen by name.
class PrettyReport final : public RunReport, public TestListing {
 public:
  /// `sink` must outlive the report.
  PrettyReport(ConsoleSink& sink, ConsoleReportSettings settings);

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
  /// "FAILED (try N of M, retrying)" ends the test's line; a single-threaded run then writes the
  /// label of the next try at once.
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override;
  /// "ok (flaky: passed on try N of M)".
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override;
  /// Kept for the end of run_finish, after the summary.
  Written slowest_tests(const std::vector<SlowTest>& slowest) override;
  Written run_finish(const RunTally& tally, Duration run_duration) override;

  /// The listing: "{name}: {kind}" lines, then an empty line (when anything was listed) and the
  /// count line. Never coloured.
  Written discovery_start() override;
  Written test_discovered(const TestEntry& entry, std::string_view kind_word) override;
  Written discovery_finish(const DiscoveryTotals& totals) override;

 private:
  void write_time(const TestEntry& entry, Duration duration);
  void write_failed_word(const TestOutcome& outcome);

  ConsoleWriter out_;
  ConsoleReportSettings settings_;
  std::vector<SlowTest> slowest_;
};

}  // namespace gz
