// The pieces of JSON text the reports build their lines from.
#pragma once

#include <string>
#include <string_view>

#include "common/json_escape.hpp"

namespace gz {

/// `text` as the content of a JSON string: decoded as UTF-8 with every invalid sequence replaced
/// by U+FFFD, then escaped in the short form. For valid text the same as escape_json.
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
