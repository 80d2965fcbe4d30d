// Quoting with backslash escapes, control characters as \u{..}.
#include "runner/vocabulary/quoted_text.hpp"

namespace gz {
namespace {

void append_unicode_escape(std::string& out, unsigned value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[value % 16]);
    value /= 16;
  } while (value != 0);
  out += "\\u{" + digits + "}";
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be signed: a byte such as 0xc2 would then be negative and
    // pass the `< 0x20` test below.
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        // Goes on with the next byte of the for loop; only the default's break reaches the tests
        // below the switch.
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      append_unicode_escape(out, byte);
    } else if (byte == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // The C1 control characters U+0080 to U+009F, two bytes in UTF-8.
      append_unicode_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += "\"";
  return out;
}

std::string quoted_list(const std::vector<std::string>& texts) {
  if (texts.empty()) return "none";
  std::string list;
  for (const std::string& text : texts) {
    // Empty only before the first text, since even an empty text is quoted as two characters.
    if (!list.empty()) list += ", ";
    list += quoted_text(text);
  }
  return list;
}

}  // namespace gz
