// Tests of JSON string escaping in its two forms.
#include <gtest/gtest.h>

#include <string>

#include "common/json_escape.hpp"

namespace gz {
namespace {

// The forms differ for \b, \t, \n, \f, \r and the byte 0x7F, which only the short form escapes.
// Quotes and backslashes look the same in both.
struct EscapeCase {
  std::string text;
  std::string short_form;
  std::string numeric_form;
};

TEST(EscapeJson, ByteTable) {
  // The NUL case is built with a count, because a literal "\0" would convert to an empty string.
  const EscapeCase cases[] = {
      {"\"", R"(\")", R"(\")"},
      {"\\", R"(\\)", R"(\\)"},
      {"\b", R"(\b)", R"(\u0008)"},
      {"\t", R"(\t)", R"(\u0009)"},
      {"\n", R"(\n)", R"(\u000a)"},
      {"\f", R"(\f)", R"(\u000c)"},
      {"\r", R"(\r)", R"(\u000d)"},
      {std::string(1, '\0'), R"(\u0000)", R"(\u0000)"},
      {"\x01", R"(\u0001)", R"(\u0001)"},
      {"\x0B", R"(\u000b)", R"(\u000b)"},
      {"\x0E", R"(\u000e)", R"(\u000e)"},
      {"\x1B", R"(\u001b)", R"(\u001b)"},
      {"\x1F", R"(\u001f)", R"(\u001f)"},
      {"\x7F", R"(\u007f)", "\x7F"},
      {" ", " ", " "},
      {"/", "/", "/"},
      {"~", "~", "~"},
      {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
      // Bytes are copied as they are: repairing invalid text is not escaping's task.
      {"\xFF\xC3", "\xFF\xC3", "\xFF\xC3"},
      {"a\"b\\c\td", R"(a\"b\\c\td)", R"(a\"b\\c\u0009d)"},
      {"", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.short_form);
    // Called without a form, the function must behave as with JsonEscapes::Short.
    EXPECT_EQ(escape_json(c.text), c.short_form);
    EXPECT_EQ(escape_json(c.text, JsonEscapes::Short), c.short_form);
    EXPECT_EQ(escape_json(c.text, JsonEscapes::Numeric), c.numeric_form);
  }
}

TEST(EscapeJson, EveryControlByteHasAnEscape) {
  // JSON forbids the bytes below 0x20 inside a string, so none may pass through unchanged in
  // either form.
  for (int byte = 0; byte < 0x20; ++byte) {
    for (const JsonEscapes form : {JsonEscapes::Short, JsonEscapes::Numeric}) {
      const std::string escaped = escape_json(std::string(1, static_cast<char>(byte)), form);
      EXPECT_EQ(escaped.front(), '\\') << byte;
      EXPECT_LE(escaped.size(), 6U) << byte;
    }
  }
}

}  // namespace
}  // namespace gz
