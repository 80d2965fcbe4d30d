// JsonReport: a run, or a listing, as a stream of JSON objects, one per line.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "runner/console/console_sink.hpp"
#include "runner/report/json_text.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// Each call writes exactly one line, built whole and handed to the sink with one write, so a
/// reader can act on every line as it arrives and a run cut short leaves only whole lines (its
/// end, run_cut_short, writes one per test cut off and the suite's line). Keeps only the time the
/// run started, for that end; never colours.
class JsonReport final : public RunReport, public TestListing {
 public:
  /// `sink` must outlive the report. `show_output` (--show-output) adds the captured output of
  /// passing tests to their result lines.
  JsonReport(ConsoleSink& sink, bool show_output) : sink_(sink), show_output_(show_output) {}

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
  /// A result line with the event "retry" and the try's number ("try") and the most tries
  /// ("tries").
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override;
  /// A result line with the event "ok", then "flaky": true and the passing try's number.
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override;
  /// A suite line with the event "slowest" and the tests, each with its name and time.
  Written slowest_tests(const std::vector<SlowTest>& slowest) override;
  Written run_finish(const RunTally& tally, Duration run_duration) override;
  /// A failed result line for each test cut off, whose reason is `message`, then the suite's
  /// failed line counting them, with the same reason.
  Written run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                        std::string_view message) override;

  Written discovery_start() override;
  Written test_discovered(const TestEntry& entry, std::string_view kind_word) override;
  Written discovery_finish(const DiscoveryTotals& totals) override;

 private:
  Written write_line(std::string_view line);
  /// The members of a result line up to its outcome's own: type, name, event, exec_time, stdout.
  JsonLine result_members(const TestEntry& entry, std::string_view event,
                          const TestOutcome& outcome, std::optional<Duration> duration,
                          std::string_view output) const;

  ConsoleSink& sink_;
  bool show_output_;
  std::chrono::steady_clock::time_point started_{};
};

}  // namespace gz
