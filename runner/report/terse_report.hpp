// TerseReport: the console report with one mark per test.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/report/console_writer.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// "." per pass and "i" per ignored test, 87 marks to a line each closed by " {done}/{total}";
/// failures get a line of their own. Then the failures, the summary and, for a lone ignored
/// test, its ignore message.
class TerseReport final : public RunReport, public TestListing {
 public:
  /// `sink` must outlive the report. The time options of `settings` are not used: the terse
  /// report shows no times.
  TerseReport(ConsoleSink& sink, ConsoleReportSettings settings);

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
  /// Nothing: the test's mark comes with its last try.
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override;
  /// "f" in yellow, counted as a mark.
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override;
  /// Kept for the end of run_finish, after the summary.
  Written slowest_tests(const std::vector<SlowTest>& slowest) override;
  Written run_finish(const RunTally& tally, Duration run_duration) override;

  /// The listing: "{name}: {kind}" lines and nothing else.
  Written discovery_start() override;
  Written test_discovered(const TestEntry& entry, std::string_view kind_word) override;
  Written discovery_finish(const DiscoveryTotals& totals) override;

 private:
  static constexpr std::uint64_t kMarksPerLine = 87;

  Written write_mark(std::string_view mark, std::uint32_t color);
  void write_progress();

  ConsoleWriter out_;
  ConsoleReportSettings settings_;
  std::uint64_t results_written_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t total_ = 0;
  std::vector<SlowTest> slowest_;
};

}  // namespace gz
