// UTF-8 checks, the lossy decoding that shows arbitrary bytes as text, and trimming.
#pragma once

#include <string>
#include <string_view>

namespace gz {

/// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` as UTF-8 text in which every maximal invalid subsequence became one U+FFFD.
std::string decode_lossy(std::string_view bytes);

/// `text` without the code points of the Unicode White_Space property at either end. Bytes that
/// are not valid UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace gz
