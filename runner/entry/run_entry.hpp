// run_entry: the program's flow from the argument list to the exit status.
#pragma once

#include <span>
#include <string>

#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// Runs the tests of `table` as the command line `arguments` (program path first) asks and gives
/// the process's exit status: 0 for help, a listing or a run without failures, 101 otherwise.
int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table);

}  // namespace gz
