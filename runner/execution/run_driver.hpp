// run_entry: the program's flow from the argument list to the exit status.
#pragma once

#include <span>
#include <string>

#include "runner/execution/test_entry.hpp"

namespace gz {

/// Runs the tests of `table` as the command line `arguments` (program path first) asks and gives
/// the process's exit status: 0 when every selected test passed, 101 otherwise.
int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table);

}  // namespace gz
