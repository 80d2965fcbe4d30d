// UTF-8 decoding following the "maximal subpart" rule of the Unicode standard, the checks and the
// lossy decoding built on it, and trimming white space.
#include "common/utf8.hpp"

#include <cstddef>

namespace gz {
namespace {

// Reads bytes one code point at a time. The check, the lossy decoding and the trimming each call
// next_code_point on what is left and advance by the length it returns, which is at least one even
// for invalid bytes, so their loops end. They differ at an invalid step: the check stops, the
// decoding writes a replacement, and the trimming treats it as text. Each makes sure that bytes
// remain before calling, since the first byte is read unchecked.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

CodePoint next_code_point(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, true};
  std::size_t need = 0;
  char32_t value = 0;
  // These bounds hold for the second byte only; later bytes may use the full range from 0x80 to
  // 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF above
  } else {
    return {1, kReplacementCharacter, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const bool first = k == 1;
    if (k >= text.size() || byte(k) < (first ? low : 0x80) || byte(k) > (first ? high : 0xBF)) {
      // k counts the bytes accepted so far, so the failing byte is left to be read again as a
      // possible lead: E2 82 41 gives length 2, and 41 then decodes as "A".
      return {k, kReplacementCharacter, false};
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6U) | (byte(k) & 0x3FU);
  }
  return {need + 1, value, true};
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const CodePoint next = next_code_point(bytes);
    if (!next.valid) return false;
    bytes.remove_prefix(next.length);
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const CodePoint next = next_code_point(bytes);
    if (next.valid) {
      text.append(bytes.substr(0, next.length));
    } else {
      text += kReplacement;
    }
    bytes.remove_prefix(next.length);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_text = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const CodePoint next = next_code_point(text.substr(at));
    if (!next.valid || !is_white_space(next.value)) {
      if (!seen_text) begin = at;
      seen_text = true;
      // Moves past each code point that is kept, so white space between two of them stays and only
      // the trailing run is cut.
      end = at + next.length;
    }
    at += next.length;
  }
  return seen_text ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace gz
