// Console attributes on Windows.
#include "platform/console.hpp"
#include "platform/windows.hpp"

namespace gz::platform {

std::optional<std::uint16_t> console_text_attributes() {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // GetStdHandle gives null when the process has no standard output, and INVALID_HANDLE_VALUE when
  // the lookup fails.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // This query fails for a file or a pipe, so redirected output gives none as well.
  if (::GetConsoleScreenBufferInfo(handle, &info) == 0) return std::nullopt;
  return static_cast<std::uint16_t>(info.wAttributes);
}

void set_console_text_attributes(std::uint16_t attributes) {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  ::SetConsoleTextAttribute(handle, attributes);
}

}  // namespace gz::platform
