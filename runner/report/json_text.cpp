// JSON escaping and the one-line objects of the JSON report and listing.
#include "runner/report/json_text.hpp"

#include <cstddef>

#include "common/utf8.hpp"

namespace gz {
namespace {

// The escape of `byte`, or empty when it is copied as it is.
std::string_view short_escape(unsigned char byte) {
  switch (byte) {
    case 0x22:
      return "\\\"";
    case 0x5C:
      return "\\\\";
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

bool needs_escape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x22 || byte == 0x5C;
}

}  // namespace

std::string escape_json(std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  std::size_t run_start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!needs_escape(byte)) continue;
    escaped.append(text.substr(run_start, at - run_start));
    run_start = at + 1;
    if (const std::string_view escape = short_escape(byte); !escape.empty()) {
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

std::string json_text(std::string_view text) {
  return escape_json(decode_lossy(text));
}

JsonLine& JsonLine::raw(std::string_view key, std::string_view value) {
  if (!members_.empty()) members_ += ", ";
  members_ += '"';
  members_ += key;
  members_ += "\": ";
  members_ += value;
  return *this;
}

JsonLine& JsonLine::text(std::string_view key, std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string quoted = "\"";
  quoted += json_text(text);
  quoted += '"';
  return raw(key, quoted);
}

std::string JsonLine::finish() const {
  return "{ " + members_ + " }\n";
}

}  // namespace gz
