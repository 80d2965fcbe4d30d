// JSON string content and the one-line objects of the JSON report and listing.
#include "runner/report/json_text.hpp"

#include "common/utf8.hpp"

namespace gz {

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
