// The environment variables that steer golden_zib and its runner. A test that starts golden_zib
// (or a twin of it) starts it without them, unless it sets them itself: a maintainer's shell may
// export any of them.
#pragma once

#include <string_view>

#include "selftest/suite_variable_list.hpp"

namespace gz::selftest {

/// Whether `name` steers golden_zib: every GOLDEN_ variable, a new one not yet listed included,
/// and every other variable of the list in cmake/suite_variables.cmake.
inline bool is_suite_variable(std::string_view name) {
  if (name.starts_with("GOLDEN_")) return true;
  for (const std::string_view suite : kSuiteVariables) {
    if (name == suite) return true;
  }
  return false;
}

}  // namespace gz::selftest
