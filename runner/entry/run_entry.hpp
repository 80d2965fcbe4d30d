// run_entry: the program's flow from the argument list to the exit status.
#pragma once

#include <span>
#include <string>

#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// What the suite tells the runner about its tests beyond the table.
struct SuiteTraits {
  /// The tests write what they find into their expectations (blessing): a failed test is never
  /// run again, since a second try would be judged against what the first one wrote.
  bool rewrites_expectations = false;
};

/// Runs the tests of `table` as the command line `arguments` (program path first) asks and gives
/// the process's exit status: 0 for help, a listing or a run without failures, 101 otherwise.
int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table,
              const SuiteTraits& suite = {});

}  // namespace gz
