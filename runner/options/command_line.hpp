// The runner's command line: parse_command_line and its three kinds of result.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "runner/options/run_options.hpp"

namespace gz {

/// Help was written to standard output; the program ends with status 0.
struct HelpShown {
  friend bool operator==(HelpShown, HelpShown) = default;
};

/// A malformed command line; the entry writes "error: {message}" and ends with status 101.
struct CommandLineError {
  std::string message;
  friend bool operator==(const CommandLineError&, const CommandLineError&) = default;
};

using CommandLineResult = std::variant<RunOptions, HelpShown, CommandLineError>;

/// Parses `arguments` (program path first). Bad environment values end the program as a failure
/// of the runner thread.
CommandLineResult parse_command_line(std::span<const std::string> arguments);

}  // namespace gz
