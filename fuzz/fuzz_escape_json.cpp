// JSON escaping: between double quotes, the escaped text of any bytes is exactly one JSON string,
// which a strict reader decodes back to the bytes (json_text: to the bytes with each invalid
// UTF-8 sequence replaced by U+FFFD).
#include <cstdint>
#include <optional>
#include <string>

#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "runner/report/json_text.hpp"

namespace {

using gz::fuzz::check;

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// The four hex digits of a \u escape at `at`.
std::optional<unsigned> read_hex4(std::string_view text, std::size_t at) {
  if (text.size() - at < 4) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto digit = hex_value(text[at + i]);
    if (!digit) return std::nullopt;
    value = value * 16U + *digit;
  }
  return value;
}

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0U | (code >> 6U));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0U | (code >> 12U));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (code >> 18U));
    out += static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  }
}

// The value of `literal` when it is exactly one JSON string: a double quote, characters that
// need no escape or valid escapes, and a closing double quote at the very end. Bytes of 0x80 and
// above are copied; whether they are UTF-8 is checked apart.
std::optional<std::string> decode_json_string(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"') return std::nullopt;
  std::string value;
  std::size_t at = 1;
  while (at < literal.size()) {
    const auto byte = static_cast<unsigned char>(literal[at]);
    if (byte == '"') return at + 1 == literal.size() ? std::optional(value) : std::nullopt;
    if (byte < 0x20) return std::nullopt;
    if (byte != '\\') {
      value += literal[at++];
      continue;
    }
    if (++at == literal.size()) return std::nullopt;
    const char escape = literal[at++];
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        value += escape;
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'u': {
        auto code = read_hex4(literal, at);
        if (!code) return std::nullopt;
        at += 4;
        if (*code >= 0xDC00 && *code <= 0xDFFF) return std::nullopt;
        if (*code >= 0xD800 && *code <= 0xDBFF) {
          if (literal.substr(at, 2) != "\\u") return std::nullopt;
          const auto low = read_hex4(literal, at + 2);
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
          at += 6;
          code = 0x10000 + ((*code - 0xD800) << 10U) + (*low - 0xDC00);
        }
        append_utf8(value, *code);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = gz::fuzz::input_text(data, size);

  // escape_json keeps the bytes as they are: the string decodes to exactly the input.
  const std::string escaped = gz::escape_json(input);
  check(escaped.find('\x7F') == std::string::npos, "DEL is escaped", input);
  const auto raw = decode_json_string('"' + escaped + '"');
  check(raw.has_value(), "escape_json gives one JSON string", escaped);
  check(*raw == input, "escape_json reads back as the input", escaped);

  // json_text also repairs the text, so the string is valid UTF-8 JSON.
  const std::string expected = gz::decode_lossy(input);
  const std::string text = gz::json_text(input);
  check(gz::is_valid_utf8(text), "json_text is UTF-8", text);
  const auto decoded = decode_json_string('"' + text + '"');
  check(decoded.has_value(), "json_text gives one JSON string", text);
  check(*decoded == expected, "json_text reads back as the repaired input", text);
  if (gz::is_valid_utf8(input)) check(text == escaped, "valid text is only escaped", input);
  return 0;
}
