// Lossy UTF-8 decoding following the "maximal subpart" rule of the Unicode standard.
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

}  // namespace gz
