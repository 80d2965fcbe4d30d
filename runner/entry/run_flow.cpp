// The flow once the command line has been read: the listing, or the run with its reports.
#include "runner/entry/run_flow.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "platform/ending_signals.hpp"
#include "platform/standard_stream.hpp"
#include "runner/console/open_console_sink.hpp"
#include "runner/entry/exit_status.hpp"
#include "runner/entry/listing.hpp"
#include "runner/entry/protocol_files.hpp"
#include "runner/entry/wire_reports.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/empty_selection.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/execution/thread_count.hpp"
#include "runner/execution/user_lines.hpp"

namespace gz {
namespace {

int io_error(const Error& error) {
  write_output_error(error);
  return kFailureStatus;
}

}  // namespace

int run_with_options(const RunOptions& options, std::span<const TestEntry> table) {
  if (options.list) {
    const std::unique_ptr<ConsoleSink> sink = open_console_sink(options.terminal);
    if (auto listed = list_tests(options, table, *sink); !listed) return io_error(listed.error());
    return kSuccessStatus;
  }
  // Asked before anything is written, so that a bad value stops the run before it begins.
  const NoTestsAction no_tests = no_tests_action(options);
  // An outside runner's protocol: the marker stays if the program ends before this function
  // returns, and the status file says that the suite ran only its shard.
  auto premature_exit = PrematureExitMarker::make(options);
  if (!premature_exit) return io_error(premature_exit.error());
  if (auto touched = touch_shard_status_file(options); !touched) return io_error(touched.error());
  if (!options.no_capture) install_capture_guard();

  const std::size_t thread_count = run_thread_count(options);
  // No message of another thread lands inside a report line.
  const platform::KeptLines kept_lines;
  const std::unique_ptr<ConsoleSink> sink = open_console_sink(options.terminal);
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
  const auto verdict = run_tests(options, table, **reports, settings);
  if (!verdict) return io_error(verdict.error());
  if (no_tests != NoTestsAction::Pass && verdict->selected == 0) {
    const std::string message = empty_selection_message(options, no_tests);
    if (no_tests == NoTestsAction::Warn) write_warning_line(message);
    if (no_tests == NoTestsAction::Fail) {
      write_error_line(message);
      return kFailureStatus;
    }
  }
  return verdict->passed ? kSuccessStatus : kFailureStatus;
}

}  // namespace gz
