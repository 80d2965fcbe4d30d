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

/// Writes each result to the file (LogFile::log_result, LogFile::log_flaky) and nothing else.
class LogFileReport final : public QuietRunReport {
 public:
  explicit LogFileReport(LogFile file) : file_(std::move(file)) {}

  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view /*output*/,
                      const RunTally& /*tally*/) override {
    return file_.log_result(entry, outcome, duration);
  }
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& /*tally*/) override {
    return file_.log_flaky(entry, result.duration);
  }

 private:
  LogFile file_;
};

}  // namespace gz
