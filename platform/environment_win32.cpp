// Environment variables on Windows: GetEnvironmentVariableW, read as UTF-8.
#include <array>

#include "platform/environment.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {

std::optional<std::string> env_text(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return narrow_text(value);
    }
    value.resize(n);  // too small: n is the size needed, with the terminator
  }
}

bool env_set_and_not_empty(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  // One character and its terminator are room enough: any other answer than 0 means "not empty".
  std::array<wchar_t, 2> value{};
  return ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                   static_cast<DWORD>(value.size())) != 0;
}

}  // namespace gz::platform
