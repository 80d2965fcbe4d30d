// UTF-8 text inside, UTF-16 at every Win32 call: the conversions between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gz::platform {

/// `text` as UTF-16; every invalid UTF-8 sequence becomes U+FFFD.
std::wstring wide_text(std::string_view text);

/// `text` as UTF-8; none when it is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> narrow_text(std::wstring_view text);

/// `text` as UTF-8, every unpaired surrogate replaced by U+FFFD.
std::string narrow_text_lossy(std::wstring_view text);

}  // namespace gz::platform
