// What a run does when it selects no test.
#include "runner/execution/empty_selection.hpp"

#include <string_view>
#include <vector>

#include "runner/execution/fatal.hpp"
#include "runner/vocabulary/quoted_text.hpp"

namespace gz {

// Settles what a run that selected no test does and words the line that says so; a bad setting
// waits in the options as an error and ends the program only when the action is asked for.
NoTestsAction no_tests_action(const RunOptions& options) {
  if (!options.no_tests) fatal(options.no_tests.error());
  return *options.no_tests;
}

std::string empty_selection_message(const RunOptions& options, NoTestsAction action) {
  std::string line = "no test was selected (" + std::string(kNoTestsVariable) + "=";
  // Any action but Fail reads as "warn".
  line += action == NoTestsAction::Fail ? "fail" : "warn";
  line += "): filters " + quoted_list(options.filters) + "; skips " + quoted_list(options.skip);
  if (options.exact) line += "; exact names";
  return line;
}

}  // namespace gz
