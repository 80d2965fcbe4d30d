// run_entry: the program's flow from the argument list to the exit status.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "runner/options/command_line.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// Runs the tests of `table` as the command line `arguments` (program path first) asks and gives
/// the process's exit status: 0 for help, a listing or a run without failures, 101 otherwise.
int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table);

/// What the entry does with a parse result: none to go on with the RunOptions, after writing the
/// deprecation warning of --logfile to standard output when it is given; 0 after writing the help
/// text to standard output; 101 after writing "error: {message}" and a line break to standard
/// error; a configuration error ends the program as a failure of the runner thread.
std::optional<int> finish_command_line(const CommandLineResult& result);

/// The flow once the command line has been read: the listing or the run, with its report on
/// standard output and its errors on standard error; gives the exit status.
int run_with_options(const RunOptions& options, std::span<const TestEntry> table);

}  // namespace gz
