// Lossy UTF-8 decoding following the "maximal subpart" rule of the Unicode standard, and
// trimming white space.
#include "common/utf8.hpp"

#include <cstddef>

namespace gz {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `invalid` set to the length of the maximal
// invalid subpart (at least 1) that must be replaced.
std::size_t sequence_length(std::string_view s, std::size_t at, std::size_t& invalid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  invalid = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) {
      invalid = k;
      return 0;
    }
    const unsigned char c = byte(at + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) {
      invalid = k;
      return 0;
    }
  }
  return need + 1;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t code_point(std::string_view s, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[at + i]));
  };
  constexpr char32_t kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = byte(0) & kLeadBits[length - 1];
  for (std::size_t k = 1; k < length; ++k) value = (value << 6U) | (byte(k) & 0x3FU);
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t invalid = 0;
    const std::size_t n = sequence_length(bytes, at, invalid);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t invalid = 0;
    const std::size_t n = sequence_length(bytes, at, invalid);
    if (n == 0) {
      text += kReplacement;
      at += invalid;
    } else {
      text.append(bytes.substr(at, n));
      at += n;
    }
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_text = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t invalid = 0;
    const std::size_t n = sequence_length(text, at, invalid);
    const std::size_t length = n == 0 ? invalid : n;
    if (n == 0 || !is_white_space(code_point(text, at, n))) {
      if (!seen_text) begin = at;
      seen_text = true;
      end = at + length;
    }
    at += length;
  }
  return seen_text ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace gz
