// RunReports: the reports of a run as one report, each call passed to every member in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// Every call goes to each member in the order they were added; the first output error ends the
/// call (the members after it do not get it) and is handed back, so that it ends the run.
class RunReports final : public RunReport {
 public:
  /// Which duration of a test a member is given.
  enum class Durations {
    /// Only when the run reports times (--report-time): the console formats and the log file.
    Shown,
    /// Every test that ran, whatever the run shows (the JUnit file).
    Measured,
  };

  /// `report_time`: the run reports times, so that Shown members get durations too.
  explicit RunReports(bool report_time) : report_time_(report_time) {}

  void add(std::unique_ptr<RunReport> report, Durations durations);

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override;
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override;
  /// Goes to every member with the times measured: the list was asked for by its own setting.
  Written slowest_tests(const std::vector<SlowTest>& slowest) override;
  Written run_finish(const RunTally& tally, Duration run_duration) override;
  Written run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                        std::string_view message) override;

 private:
  struct Member {
    std::unique_ptr<RunReport> report;
    Durations durations;
  };

  template <class Call>
  Written each(const Call& call);
  std::optional<Duration> duration_for(const Member& member,
                                       std::optional<Duration> measured) const {
    if (member.durations == Durations::Measured || report_time_) return measured;
    return std::nullopt;
  }

  std::vector<Member> members_;
  bool report_time_;
};

}  // namespace gz
