// The program's entry flow: the command line, then the listing or the run, then the exit status.
#include "runner/entry/run_entry.hpp"

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/console/open_console_sink.hpp"
#include "runner/entry/listing.hpp"
#include "runner/entry/wire_reports.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/empty_selection.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/filter.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/options/command_line.hpp"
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
  // No message of another thread lands inside a report line.
  const platform::KeptLines kept_lines;
  const std::unique_ptr<ConsoleSink> sink = open_console_sink();
  // An ending signal cuts the run short: the tests under way are named, every report hears of
  // it (the JUnit file is written with them as errors), and the program ends by the signal.
  RunInterruption interruption;
  const platform::InterruptHandlerScope interrupt_handler(interruption);
  // Made after the scope, so that an uncommitted JUnit file goes while a signal can still remove
  // it too.
  auto reports = wire_reports(options, thread_count, *sink, interruption);
  if (!reports) return io_error(reports.error());

  RunSettings settings;
  settings.thread_count = thread_count;
  settings.interruption = &interruption;
  const auto passed = run_tests(options, table, **reports, settings);
  if (!passed) return io_error(passed.error());
  if (no_tests != NoTestsAction::Pass && filter_tests(options, table).empty()) {
    (void)platform::write_standard(platform::StandardStream::Error,
                                   empty_selection_line(options, no_tests));
    if (no_tests == NoTestsAction::Fail) return kFailureStatus;
  }
  return *passed ? kSuccessStatus : kFailureStatus;
}

std::optional<int> finish_command_line(const CommandLineResult& result) {
  if (const auto* help = std::get_if<HelpRequested>(&result)) {
    std::cout << help->text << std::flush;
    return kSuccessStatus;
  }
  if (const auto* error = std::get_if<CommandLineError>(&result)) {
    std::cerr << "error: " << error->message << "\n" << std::flush;
    return kFailureStatus;
  }
  if (const auto* error = std::get_if<ConfigurationError>(&result)) fatal(error->message);
  // The warning comes after every check, so that a bad command line prints nothing.
  if (std::get<RunOptions>(result).logfile) {
    std::cout << "warning: `--logfile` is deprecated" << std::flush;
  }
  return std::nullopt;
}

int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table) {
  set_current_thread_label("main");
  platform::ignore_broken_pipe_signal();
  // From here on the standard streams write unbuffered, in order with the reports.
  install_capture_streams();
  CommandLineResult parsed;
  try {
    parsed = parse_command_line(arguments,
                                [](const std::string& name) { return platform::env_text(name); });
  } catch (const std::logic_error& misuse) {
    // The option table itself is wrong: a fault of this program, not of its caller.
    fatal(misuse.what());
  }
  if (const auto status = finish_command_line(parsed)) return *status;
  return run_with_options(std::get<RunOptions>(parsed), table);
}

}  // namespace gz
