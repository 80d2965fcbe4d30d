// Options of a test's run with the settings that the process's environment gives, as the entry
// reads them with the command line.
#pragma once

#include "runner/entry/process_environment.hpp"
#include "runner/options/command_line.hpp"
#include "runner/options/run_options.hpp"

namespace gz::selftest {

/// `options` with the thread-count, no-tests, JUnit, colour, terminal and protocol settings of
/// the environment as it is now.
inline RunOptions with_process_settings(RunOptions options) {
  read_run_settings(process_environment(), options);
  return options;
}

}  // namespace gz::selftest
