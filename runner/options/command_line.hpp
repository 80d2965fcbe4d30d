// The runner's command line: parse_command_line and its three kinds of result.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "common/result.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/environment_lookup.hpp"

namespace gz {

/// Help was asked for: the entry writes `text` to standard output and ends with status 0.
struct HelpRequested {
  std::string text;
  friend bool operator==(const HelpRequested&, const HelpRequested&) = default;
};

/// A malformed command line; the entry writes "error: {message}" and ends with status 101.
struct CommandLineError {
  std::string message;
  friend bool operator==(const CommandLineError&, const CommandLineError&) = default;
};

/// A bad value of an environment variable; the program ends as a failure of the runner thread
/// with `message` (status 101).
struct ConfigurationError {
  std::string message;
  friend bool operator==(const ConfigurationError&, const ConfigurationError&) = default;
};

using CommandLineResult =
    std::variant<RunOptions, HelpRequested, CommandLineError, ConfigurationError>;

/// Parses `arguments` (program path first; the others must be valid UTF-8), reading the
/// variables it needs through `environment`. Writes nothing: a run with --logfile is warned of
/// its deprecation by the entry.
CommandLineResult parse_command_line(std::span<const std::string> arguments,
                                     const EnvironmentLookup& environment);

/// The thread count that the thread-count variable asks for; none when it is unset. A value that
/// is not a positive whole number: "{variable} is `{value}`, should be a positive integer."
Result<std::optional<std::size_t>, ConfigurationError> threads_from_environment(
    const EnvironmentLookup& environment);

/// Reads into `options` the settings that the environment alone gives a run and that only the run
/// uses (parse_command_line reads them too): the thread-count and no-tests variables and the JUnit
/// path, each with the message a bad value ends the run with; NO_COLOR; the terminal; the files
/// of an outside runner's protocol.
void read_run_settings(const EnvironmentLookup& environment, RunOptions& options);

/// Whether the backtrace variable asks for call stacks in failure reports (set, and not "0").
bool backtraces_requested(const EnvironmentLookup& environment);

}  // namespace gz
