// Whether a path names a program that this user can start, on Windows: a file, not a folder.
// Whether the system takes it as a program shows only when it is started.
#include "platform/runnable_file.hpp"

#include <system_error>

namespace gz::platform {

std::optional<std::string> runnable_file_problem(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return "does not exist";
  if (ec) return "cannot be looked at: " + ec.message();
  if (status.type() == std::filesystem::file_type::directory) return "is a folder";
  if (status.type() != std::filesystem::file_type::regular) return "is not a regular file";
  return std::nullopt;
}

}  // namespace gz::platform
