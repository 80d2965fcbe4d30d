// What the entry does with a parse result.
#pragma once

#include <optional>

#include "runner/options/command_line.hpp"

namespace gz {

/// What the entry does with a parse result: none to go on with the RunOptions, after writing the
/// deprecation warning of --logfile to standard output when it is given; 0 after writing the help
/// text to standard output; 101 after writing "error: {message}" and a line break to standard
/// error; a configuration error ends the program as a failure of the runner thread.
std::optional<int> finish_command_line(const CommandLineResult& result);

}  // namespace gz
