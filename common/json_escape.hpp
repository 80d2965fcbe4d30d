// Escaping bytes for the inside of a JSON string, in the two forms the program writes.
#pragma once

#include <string>
#include <string_view>

namespace gz {

/// How the bytes that a JSON string cannot hold as they are get written. Both forms escape the
/// double quote and the backslash with a backslash and copy every other byte from 0x20 up (the
/// slash, and non-ASCII text as its UTF-8 bytes).
enum class JsonEscapes {
  /// The reports' form: 0x08, 0x09, 0x0A, 0x0C and 0x0D as \b, \t, \n, \f and \r; the other bytes
  /// below 0x20, and 0x7F, as \u00 and two lowercase hex digits.
  Short,
  /// The settings file's form: every byte below 0x20 as \u00 and two lowercase hex digits; 0x7F is
  /// copied.
  Numeric,
};

/// `text` escaped in the given form, ready to stand between the quotes of a JSON string.
std::string escape_json(std::string_view text, JsonEscapes form = JsonEscapes::Short);

}  // namespace gz
