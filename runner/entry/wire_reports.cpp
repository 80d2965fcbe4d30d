// The run's reports put together: the log file, the run's format and the JUnit file in one set.
#include "runner/entry/wire_reports.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/report/junit_file.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/log_file_report.hpp"
#include "runner/report/make_report.hpp"

namespace gz {
namespace {

// The JUnit document in its file, put in the target's place once it is complete. Its failures
// carry their message and report, where CI servers look first.
class JunitFileReport final : public RunReport {
 public:
  JunitFileReport(std::unique_ptr<JunitFile> file, bool show_output, RunInterruption& interruption)
      : file_(std::move(file)),
        report_(*file_, show_output, JunitReport::FailureText::Full),
        interruption_(interruption) {}

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    return report_.run_start(test_count, shuffle_seed);
  }
  Written test_start(const TestEntry& entry) override { return report_.test_start(entry); }
  Written test_timeout(const TestEntry& entry) override { return report_.test_timeout(entry); }
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override {
    return report_.test_result(entry, outcome, duration, output, tally);
  }
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override {
    return report_.test_retry(entry, failed_try);
  }
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override {
    return report_.test_flaky(entry, result, tally);
  }
  Written slowest_tests(const std::vector<SlowTest>& slowest) override {
    return report_.slowest_tests(slowest);
  }
  Written run_finish(const RunTally& tally, Duration run_duration) override {
    if (auto written = report_.run_finish(tally, run_duration); !written) return written;
    // After a signal the file is the signal's to remove: the program ends by it.
    Written committed = Unit{};
    interruption_.unless_interrupted([&] { committed = file_->commit(); });
    return committed;
  }
  Written run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                        std::string_view message) override {
    if (auto written = report_.run_cut_short(tally, cut_off, message); !written) return written;
    return file_->commit();
  }

 private:
  std::unique_ptr<JunitFile> file_;
  JunitReport report_;
  RunInterruption& interruption_;
};

// The JUnit file's path; a variable that names no path ends the program (its message is the
// options').
std::optional<std::filesystem::path> junit_file_path(const RunOptions& options) {
  if (!options.junit_path) fatal(options.junit_path.error());
  return *options.junit_path;
}

}  // namespace

Result<std::unique_ptr<RunReports>, Error> wire_reports(const RunOptions& options,
                                                        std::size_t thread_count, ConsoleSink& sink,
                                                        RunInterruption& interruption) {
  auto reports = std::make_unique<RunReports>(options.time_options.has_value());
  std::unique_ptr<RunReport> format_report = make_report(options, thread_count, sink);
  const std::optional<std::filesystem::path> junit_path = junit_file_path(options);
  if (options.logfile) {
    auto created = LogFile::create(platform::path_from_text(*options.logfile));
    if (!created) return Err{created.error()};
    reports->add(std::make_unique<LogFileReport>(std::move(*created)),
                 RunReports::Durations::Shown);
  }
  reports->add(std::move(format_report), RunReports::Durations::Shown);

  // The JUnit file beside the report: its folder must take the file before any test starts.
  if (junit_path) {
    // Made only where a signal can no longer leave it behind: one that comes before finds no
    // file, one that comes later removes it at the program's end (the temporary is kept for an
    // abrupt end from before it exists), unless the run writes it.
    std::optional<Result<std::unique_ptr<JunitFile>, Error>> created;
    interruption.unless_interrupted([&] { created.emplace(JunitFile::create(*junit_path)); });
    if (created) {
      if (!*created) return Err{created->error()};
      reports->add(std::make_unique<JunitFileReport>(std::move(created->value()),
                                                     options.show_output, interruption),
                   RunReports::Durations::Measured);
    }
  }
  return reports;
}

}  // namespace gz
