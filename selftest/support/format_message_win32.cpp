// The system's message texts as FormatMessageW gives them, for the tests to compare with.
#include <array>

#include "platform/windows.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::selftest {

// Looks a Windows error code up in the system's message table and returns the text as UTF-8
// without its final line break, or an empty string when there is no message.
std::string format_message_text(int code) {
  std::array<wchar_t, 4096> buffer{};
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), nullptr);
  if (length >= 2 && buffer[length - 2] == L'\r' && buffer[length - 1] == L'\n') length -= 2;
  if (length == 0) return {};
  // This first call only measures. Because the length is passed explicitly, the size counts no
  // terminating null and the string gets exactly the text's bytes.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(length),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(length), text.data(), size,
                        nullptr, nullptr);
  return text;
}

}  // namespace gz::selftest
