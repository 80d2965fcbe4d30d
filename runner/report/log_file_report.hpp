// LogFileReport: the log file as one of the run's reports, a line per result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "runner/report/log_file.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// Writes each result to the file (LogFile::log_result) and nothing else.
class LogFileReport final : public RunReport {
 public:
  explicit LogFileReport(LogFile file) : file_(std::move(file)) {}

  Written run_start(std::size_t /*test_count*/,
                    std::optional<std::uint64_t> /*shuffle_seed*/) override {
    return Unit{};
  }
  Written test_start(const TestEntry& /*entry*/) override { return Unit{}; }
  Written test_timeout(const TestEntry& /*entry*/) override { return Unit{}; }
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view /*output*/,
                      const RunTally& /*tally*/) override {
    return file_.log_result(entry, outcome, duration);
  }
  Written run_finish(const RunTally& /*tally*/, Duration /*run_duration*/) override {
    return Unit{};
  }

 private:
  LogFile file_;
};

}  // namespace gz
