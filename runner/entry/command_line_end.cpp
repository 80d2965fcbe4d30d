// What the entry does with a parse result that is not a run: the help, the error, the warning.
#include "runner/entry/command_line_end.hpp"

#include <iostream>
#include <variant>

#include "runner/entry/exit_status.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/user_lines.hpp"

namespace gz {

std::optional<int> finish_command_line(const CommandLineResult& result) {
  if (const auto* help = std::get_if<HelpRequested>(&result)) {
    std::cout << help->text << std::flush;
    return kSuccessStatus;
  }
  if (const auto* error = std::get_if<CommandLineError>(&result)) {
    write_error_line(error->message);
    return kFailureStatus;
  }
  if (const auto* error = std::get_if<ConfigurationError>(&result)) fatal(error->message);
  // The warning comes after every check, so that a bad command line prints nothing.
  if (std::get<RunOptions>(result).logfile) {
    std::cout << "warning: `--logfile` is deprecated" << std::flush;
  }
  return std::nullopt;
}

}  // namespace gz
