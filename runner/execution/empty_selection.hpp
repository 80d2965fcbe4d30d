// What a run does when its filters and skips leave no test to run: pass as any other run (the
// default), or say so and, when asked, fail.
#pragma once

#include <string>

#include "runner/options/run_options.hpp"

namespace gz {

/// The action the no-tests variable asks for; a value that is not one of the three (or not valid
/// text) ends the program as a failure of the calling (runner) thread, as the runner's other
/// variables do.
NoTestsAction no_tests_action(const RunOptions& options);

/// The message that names the filters and skips of a run that selected no test, for an error line
/// (`Fail`) or a warning line (`Warn`).
std::string empty_selection_message(const RunOptions& options, NoTestsAction action);

}  // namespace gz
