// UTF-8 decoding and checks, the lossy decoding that shows arbitrary bytes as text, and trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gz {

/// The first character of some text: a well-formed UTF-8 sequence and its code point, or where the
/// text starts with none, its maximal invalid subpart (at least one byte) standing for U+FFFD.
struct CodePoint {
  std::size_t length = 0;
  char32_t value = 0;
  bool valid = false;
};

/// The first character of `text`, which must not be empty (see CodePoint).
CodePoint next_code_point(std::string_view text);

/// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` as UTF-8 text in which every maximal invalid subsequence became one U+FFFD.
std::string decode_lossy(std::string_view bytes);

/// `text` without the code points of the Unicode White_Space property at either end. Bytes that
/// are not valid UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace gz
