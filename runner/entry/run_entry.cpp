// The program's entry flow: the command line, then the listing or the run, then the exit status.
#include "runner/entry/run_entry.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/console/open_console_sink.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/empty_selection.hpp"
#include "runner/execution/filter.hpp"
#include "runner/report/log_file.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/options/command_line.hpp"
#include "runner/report/junit_file.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/entry/listing.hpp"
#include "runner/report/make_report.hpp"
#include "runner/vocabulary/failure_report.hpp"

namespace gz {
namespace {

constexpr int kSuccessStatus = 0;
constexpr int kFailureStatus = 101;

void write_error_line(std::string_view message) {
  // Nothing more can be done when standard error itself fails.
  (void)platform::write_standard(platform::StandardStream::Error,
                                 "error: " + std::string(message) + "\n");
}

int io_error(const Error& error) {
  write_error_line("io error when listing tests: " + detailed(error));
  return kFailureStatus;
}

// The log file as the run writes its results.
class LogFileResults final : public ResultLog {
 public:
  explicit LogFileResults(std::optional<LogFile>& file) : file_(file) {}
  Written log_result(const TestEntry& entry, const TestOutcome& outcome,
                     std::optional<Duration> duration) override {
    return file_->log_result(entry, outcome, duration);
  }

 private:
  std::optional<LogFile>& file_;
};

}  // namespace

int run_with_options(const RunOptions& options, std::span<const TestEntry> table) {
  if (options.list) {
    const std::unique_ptr<ConsoleSink> sink = open_console_sink();
    if (auto listed = list_tests(options, table, *sink); !listed) return io_error(listed.error());
    return kSuccessStatus;
  }
  // Asked before anything is written, so that a bad value stops the run before it begins.
  const NoTestsAction no_tests = no_tests_action();
  if (!options.no_capture) install_capture_guard();

  const std::size_t thread_count = run_thread_count(options);
  const std::unique_ptr<ConsoleSink> sink = open_console_sink();
  const std::unique_ptr<ReportFormatter> formatter = make_report(options, thread_count, *sink);
  // A JUnit path that is not valid text is refused, never taken for an unset variable: a CI job
  // that asked for the file would otherwise go on without it.
  if (const auto shown = platform::env_not_text(kJunitPathVariable)) {
    fatal(std::string(kJunitPathVariable) + " is not valid text (`" + *shown +
          "`), should be the path of the JUnit file to write.");
  }
  std::optional<LogFile> log_file;
  if (options.logfile) {
    auto created = LogFile::create(platform::path_from_text(*options.logfile));
    if (!created) return io_error(created.error());
    log_file.emplace(std::move(*created));
  }
  LogFileResults log(log_file);

  // An ending signal cuts the run short: the tests under way are named, the JUnit file is
  // written with them as errors, and the program ends by the signal.
  RunInterruption interruption;
  const platform::InterruptHandlerScope interrupt_handler(interruption);
  // Declared after the scope, so that an uncommitted file goes while a signal can still remove
  // it too.
  std::unique_ptr<JunitFile> junit_file;
  std::optional<JunitReport> junit_report;
  interruption.on_cut_short([&](const std::vector<CutOffTest>& cut_off) {
    if (!junit_report) return;
    const std::string message =
        "interrupted by " + platform::ending_signal_name(*interruption.signal());
    auto written = junit_report->run_interrupted(cut_off, message);
    if (written) written = junit_file->commit();
    if (!written) write_error_line("io error when listing tests: " + detailed(written.error()));
  });

  // The JUnit file beside the report: its folder must take the file before any test starts.
  if (const auto junit_path = platform::env_text(kJunitPathVariable);
      junit_path && !junit_path->empty()) {
    // Made only where a signal can no longer leave it behind: one that comes before finds no
    // file, one that comes later removes it, unless the run writes it.
    std::optional<Result<std::unique_ptr<JunitFile>, Error>> created;
    interruption.make_unless_interrupted([&]() -> std::function<void()> {
      created.emplace(JunitFile::create(platform::path_from_text(*junit_path)));
      if (!*created) return {};
      return [temporary = created->value()->temporary()] { platform::remove_temporary(temporary); };
    });
    if (created) {
      if (!*created) return io_error(created->error());
      junit_file = std::move(created->value());
      junit_report.emplace(*junit_file, options.show_output);
    }
  }

  RunSettings settings;
  settings.thread_count = thread_count;
  if (log_file) settings.log = &log;
  if (junit_report) settings.junit_file_report = &*junit_report;
  settings.interruption = &interruption;
  const auto passed = run_tests(options, table, *formatter, settings);
  if (!passed) return io_error(passed.error());
  if (junit_file) {
    // After a signal the file is the signal's to remove: the program ends by it.
    Result<Unit, Error> committed = Unit{};
    interruption.unless_interrupted([&] { committed = junit_file->commit(); });
    if (!committed) return io_error(committed.error());
  }
  if (no_tests != NoTestsAction::Pass && filter_tests(options, table).empty()) {
    (void)platform::write_standard(platform::StandardStream::Error,
                                   empty_selection_line(options, no_tests));
    if (no_tests == NoTestsAction::Fail) return kFailureStatus;
  }
  return *passed ? kSuccessStatus : kFailureStatus;
}

int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table) {
  set_current_thread_label("main");
  platform::ignore_broken_pipe_signal();
  // From here on the standard streams write unbuffered, in order with the reports.
  install_capture_streams();
  const CommandLineResult parsed = parse_command_line(arguments);
  if (const auto status = finish_command_line(parsed)) return *status;
  return run_with_options(std::get<RunOptions>(parsed), table);
}

}  // namespace gz
