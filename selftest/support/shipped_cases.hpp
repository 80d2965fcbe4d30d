// The nine golden cases the suite ships with, for the tests that pin them: a case added to the
// table joins the suite without changing what these tests see.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "runner/vocabulary/test_entry.hpp"
#include "tests/golden_zib.hpp"

namespace gz::selftest {

/// The names of the nine shipped cases, sorted.
inline constexpr std::string_view kShippedCases[] = {"golden_cleanup_session_empty",
                                                     "golden_deliver",
                                                     "golden_deliver_no_target",
                                                     "golden_list_empty",
                                                     "golden_session_resume_empty",
                                                     "golden_setup",
                                                     "golden_stop_all",
                                                     "golden_stop_nonexistent",
                                                     "golden_unknown_cmd"};

/// The entries of the suite's table that are among the shipped cases, in table order.
inline std::vector<TestEntry> shipped_golden_tests() {
  std::vector<TestEntry> shipped;
  for (const TestEntry& entry : golden::golden_tests()) {
    if (std::find(std::begin(kShippedCases), std::end(kShippedCases), entry.name) !=
        std::end(kShippedCases)) {
      shipped.push_back(entry);
    }
  }
  return shipped;
}

}  // namespace gz::selftest
