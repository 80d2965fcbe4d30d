// JSON string escaping.
#include "common/json_escape.hpp"

#include <cstddef>

namespace gz {
namespace {

// The short escape of `byte`, or empty when it has none.
std::string_view short_escape(unsigned char byte) {
  switch (byte) {
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    default:
      return {};
  }
}

bool needs_escape(unsigned char byte, JsonEscapes form) {
  return byte < 0x20 || byte == 0x22 || byte == 0x5C ||
         (byte == 0x7F && form == JsonEscapes::Short);
}

}  // namespace

std::string escape_json(std::string_view text, JsonEscapes form) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  // Start of the bytes not copied yet. Bytes that need no escape are appended as a whole run when
  // an escape interrupts them, and the append after the loop adds the last run.
  std::size_t run_start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!needs_escape(byte, form)) continue;
    escaped.append(text.substr(run_start, at - run_start));
    run_start = at + 1;
    const std::string_view escape = form == JsonEscapes::Short ? short_escape(byte) : "";
    if (byte == 0x22 || byte == 0x5C) {
      escaped += '\\';
      escaped += static_cast<char>(byte);
    } else if (!escape.empty()) {
      escaped += escape;
    } else {
      escaped += "\\u00";
      escaped += kHexDigits[byte >> 4U];
      escaped += kHexDigits[byte & 0x0FU];
    }
  }
  escaped.append(text.substr(run_start));
  return escaped;
}

}  // namespace gz
