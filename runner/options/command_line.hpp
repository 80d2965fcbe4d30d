// The runner's command line: parse_command_line and its three kinds of result.
#pragma once

#include <cstddef>
#include <optional>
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

/// Parses `arguments` (program path first; the others must be valid UTF-8). Writes the help text
/// to standard output when asked for it, and the deprecation warning of `--logfile`. Bad
/// environment values end the program as a failure of the runner thread.
CommandLineResult parse_command_line(std::span<const std::string> arguments);

/// What the entry does with a parse result: none to go on with the RunOptions; 0 after help;
/// 101 after writing "error: {message}" and a line break to standard error.
std::optional<int> finish_command_line(const CommandLineResult& result);

/// The thread count that the thread-count variable asks for; none when it is unset. A value that
/// is not a positive whole number ends the program as a failure of the runner thread.
std::optional<std::size_t> threads_from_environment();

}  // namespace gz
