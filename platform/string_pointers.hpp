// The argument and environment vectors of a POSIX start: pointers into strings, null at the end.
#pragma once

#include <string>
#include <vector>

namespace gz::platform {

/// Points at each string's characters in order, then a null pointer, as posix_spawn's argv and
/// envp want them. The strings must outlive the pointers and stay unchanged.
inline std::vector<char*> string_pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace gz::platform
