// Error: a system error code with the description and path that say what failed.
#pragma once

#include <string>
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

/// An Error for the error number `code` of the operating system, about `path`.
Error system_error(int code, std::string path = {});

/// The description alone: `description` when set, else the system's message for `code`.
std::string describe(const Error& error);

/// The detailed form: the description, the path when there is one, the error number and its
/// category, e.g. `cannot create "/tmp/x": Permission denied (os error 13, category system)`.
std::string detailed(const Error& error);

}  // namespace gz
