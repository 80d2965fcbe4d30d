// UTF-8 and UTF-16 conversions through the system's own converters.
#include <algorithm>
#include <limits>

#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

int length_of(std::size_t size) {
  // Texts beyond 2 GiB do not occur here; a longer one is cut rather than misread.
  return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

std::optional<std::string> to_utf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length_of(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length_of(text.size()), result.data(), size,
                        nullptr, nullptr);
  return result;
}

}  // namespace

std::wstring wide_text(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length_of(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length_of(text.size()), result.data(), size);
  return result;
}

std::optional<std::string> narrow_text(std::wstring_view text) {
  return to_utf8(text, WC_ERR_INVALID_CHARS);
}

std::string narrow_text_lossy(std::wstring_view text) {
  // Without WC_ERR_INVALID_CHARS the converter writes U+FFFD for an unpaired surrogate.
  return to_utf8(text, 0).value_or(std::string());
}

}  // namespace gz::platform
