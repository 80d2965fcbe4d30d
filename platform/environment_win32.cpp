// Environment variables on Windows: GetEnvironmentVariableW, read as UTF-8.
#include <array>
#include <utility>

#include "common/visible_text.hpp"
#include "platform/environment.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// The variable's value as the system holds it; none when it is unset.
std::optional<std::wstring> env_wide(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // too small: n is the size needed, with the terminator
  }
}

}  // namespace

std::optional<std::string> env_text(const std::string& name) {
  const auto value = env_wide(name);
  if (!value) return std::nullopt;
  return narrow_text(*value);
}

std::optional<std::string> env_not_text(const std::string& name) {
  const auto value = env_wide(name);
  if (!value || narrow_text(*value)) return std::nullopt;
  return visible_text(narrow_text_lossy(*value));
}

Result<std::optional<std::filesystem::path>, std::string> env_path(const std::string& name) {
  auto value = env_wide(name);
  if (!value) return std::optional<std::filesystem::path>();
  // A name with an unpaired surrogate has no UTF-8 form: no message, transcript or settings file
  // could name the file it stands for.
  if (!narrow_text(*value)) return Err{visible_text(narrow_text_lossy(*value))};
  return std::optional<std::filesystem::path>(std::filesystem::path(std::move(*value)));
}

bool env_set_and_not_empty(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  // One character and its terminator are room enough: any other answer than 0 means "not empty".
  std::array<wchar_t, 2> value{};
  return ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                   static_cast<DWORD>(value.size())) != 0;
}

}  // namespace gz::platform
