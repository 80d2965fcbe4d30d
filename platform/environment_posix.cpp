// Environment variables on POSIX: getenv, whose bytes are the text.
#include <cstdlib>

#include "common/utf8.hpp"
#include "common/visible_text.hpp"
#include "platform/environment.hpp"

namespace gz::platform {

// Invalid UTF-8 gives none, just as an unset variable does; a caller that must tell the two apart
// asks env_not_text.
std::optional<std::string> env_text(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// The counterpart of env_text: for a set variable exactly one of the two gives a value.
std::optional<std::string> env_not_text(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || is_valid_utf8(value)) return std::nullopt;
  return visible_text(value);
}

// Gives no error on POSIX, where the bytes are taken unchecked. A variable set to nothing gives an
// empty path, not none.
Result<std::optional<std::filesystem::path>, std::string> env_path(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(std::filesystem::path(std::string(value)));
}

bool env_set_and_not_empty(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != '\0';
}

}  // namespace gz::platform
