// The pieces of JSON text the reports build their lines from.
#pragma once

#include <string>
#include <string_view>

namespace gz {

/// `text` with every byte that a JSON string cannot hold as it is replaced by its escape: the
/// double quote and the backslash by a backslash and themselves, 0x08, 0x09, 0x0A, 0x0C and 0x0D
/// by \b, \t, \n, \f and \r, the other bytes below 0x20 and 0x7F by \u00 and two lowercase hex
/// digits. Every other byte is copied: the slash, and non-ASCII text as its UTF-8 bytes.
std::string escape_json(std::string_view text);

/// `text` as the content of a JSON string: decoded as UTF-8 with every invalid sequence replaced
/// by U+FFFD, then escaped. For valid text the same as escape_json.
std::string json_text(std::string_view text);

/// One JSON object on one line: "{ ", the members separated by ", ", " }" and a line feed.
class JsonLine {
 public:
  /// A member whose value is written as it is given (a number, true or false).
  JsonLine& raw(std::string_view key, std::string_view value);
  /// A member whose value is `text` as a JSON string (see json_text).
  JsonLine& text(std::string_view key, std::string_view text);
  /// The finished line, ending with its line feed.
  std::string finish() const;

 private:
  std::string members_;
};

}  // namespace gz
