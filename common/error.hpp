// Error: an error code with the description and path that say what failed. The system's own
// errors are made by the platform layer (platform/system_error.hpp), which words them.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace gz {

struct Error {
  std::error_code code;
  /// Replaces the system's message where the failure has a better name ("program not found").
  std::string description;
  /// The file or folder the failure concerns; empty when none.
  std::string path;

  friend bool operator==(const Error&, const Error&) = default;
};

/// The description alone: `description` when set, else the system's message for `code`.
std::string describe(const Error& error);

/// The kind of failure a code stands for, the same on every system: "not found", "permission
/// denied", "broken pipe", "storage full" and the like; "other" when it is none of those.
std::string_view error_kind(const std::error_code& code);

/// The detailed form: the path when there is one, the description, the error number and its
/// kind, e.g. `at path "/tmp/x": Permission denied (os error 13, kind permission denied)`.
std::string detailed(const Error& error);

}  // namespace gz
