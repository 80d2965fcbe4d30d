// The program's entry flow: the command line, then the listing or the run, then the exit status.
#include "runner/entry/run_entry.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/standard_stream.hpp"
#include "runner/entry/command_line_end.hpp"
#include "runner/entry/process_environment.hpp"
#include "runner/entry/run_flow.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/thread_label.hpp"
#include "runner/options/command_line.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/environment_lookup.hpp"

namespace gz {

int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table,
              const SuiteTraits& suite) {
  set_current_thread_label("main");
  platform::ignore_broken_pipe_signal();
  // From here on the standard streams write unbuffered, in order with the reports.
  install_capture_streams();
  const EnvironmentLookup environment = process_environment();
  set_backtraces_on(backtraces_requested(environment));
  CommandLineResult parsed;
  try {
    parsed = parse_command_line(arguments, environment);
  } catch (const std::logic_error& misuse) {
    // The option table itself is wrong: a fault of this program, not of its caller.
    fatal(misuse.what());
  }
  if (const auto status = finish_command_line(parsed)) return *status;
  RunOptions& options = std::get<RunOptions>(parsed);
  if (suite.rewrites_expectations) options.retries = 0;
  return run_with_options(options, table);
}

}  // namespace gz
