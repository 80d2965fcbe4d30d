// Where the process tests find their helper child: beside the test executable.
#pragma once

#include <string>

#include "platform/system.hpp"

namespace gz::selftest {

inline std::string child_probe_path() {
  auto path = platform::current_executable_path().parent_path() / "golden_child_probe";
  path += platform::executable_suffix();
  return platform::path_text(path);
}

}  // namespace gz::selftest
