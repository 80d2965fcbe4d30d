// What a run does when it selects no test.
#include "runner/execution/empty_selection.hpp"

#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/vocabulary/quoted_text.hpp"

namespace gz {
NoTestsAction no_tests_action() {
  const auto value = platform::env_text(kNoTestsVariable);
  if (!value) {
    if (platform::env_set_and_not_empty(kNoTestsVariable)) {
      fatal(std::string(kNoTestsVariable) +
            " is not valid text, should be `fail`, `warn` or `pass`.");
    }
    return NoTestsAction::Pass;
  }
  if (*value == "pass") return NoTestsAction::Pass;
  if (*value == "warn") return NoTestsAction::Warn;
  if (*value == "fail") return NoTestsAction::Fail;
  fatal(std::string(kNoTestsVariable) + " is `" + *value +
        "`, should be `fail`, `warn` or `pass`.");
}

std::string empty_selection_line(const RunOptions& options, NoTestsAction action) {
  std::string line = action == NoTestsAction::Fail ? "error: " : "warning: ";
  line += "no test was selected (" + std::string(kNoTestsVariable) + "=";
  line += action == NoTestsAction::Fail ? "fail" : "warn";
  line += "): filters " + quoted_list(options.filters) + "; skips " + quoted_list(options.skip);
  if (options.exact) line += "; exact names";
  line += "\n";
  return line;
}

}  // namespace gz
