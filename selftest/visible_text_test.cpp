// Tests of showing bytes visibly.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/visible_text.hpp"

namespace gz {
namespace {

// Compares visible_text and message_line_shown with the expected text for control bytes,
// ill-formed UTF-8 and ordinary characters. Both write a byte that may not be shown as an escape
// and pass printable UTF-8 through. They differ in three places: visible_text keeps newlines but
// escapes tabs and doubles backslashes, while message_line_shown escapes newlines and keeps tabs
// and backslashes.
TEST(VisibleText, ShowsEveryByteThatIsNotPrintableText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain text\n", "plain text\n"},
      {"a\nb", "a\nb"},
      {"\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)"},
      {"line\r\n", "line\\r\n"},
      {"cr\ronly", R"(cr\ronly)"},
      {"tab\there", R"(tab\there)"},
      {std::string("nul\0byte", 8), R"(nul\x00byte)"},
      {"\x7f\x01\x1f", R"(\x7f\x01\x1f)"},
      {R"(C:\p\zib)", R"(C:\\p\\zib)"},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"},
      {"bad \xff\xfe byte", R"(bad \xff\xfe byte)"},
      {"cut \xE2\x9C", R"(cut \xe2\x9c)"},
      {"\xC0\xAF", R"(\xc0\xaf)"},          // overlong
      {"\xED\xA0\x80", R"(\xed\xa0\x80)"},  // surrogate
      {"\xC2\x85next", R"(\xc2\x85next)"},  // a C1 control
      {"\xC2\xA0", "\xC2\xA0"},             // no-break space is printable
  };
  for (const auto& [bytes, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(visible_text(bytes), shown);
  }
}

TEST(VisibleText, AMessageLineShowsWhatWouldActOnATerminalOrEndTheLine) {
  // The C1 case is written as two adjacent literals because a hex escape takes every hex digit
  // that follows and would swallow the 2.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"two\nlines", R"(two\nlines)"},
      {"crlf\r\n", R"(crlf\r\n)"},
      {"\x1b[2Jcleared", R"(\x1b[2Jcleared)"},
      {"tab\tstays", "tab\tstays"},
      {R"(C:\p\zib.exe)", R"(C:\p\zib.exe)"},  // a Windows path reads as itself
      {std::string("nul\0byte", 8), R"(nul\x00byte)"},
      {"\x7f", R"(\x7f)"},
      {"\xC2\x9b"
       "2J",
       R"(\xc2\x9b2J)"},  // a C1 control
      {"bad \xff byte", R"(bad \xff byte)"},
      {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
  };
  for (const auto& [bytes, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(message_line_shown(bytes), shown);
  }
}

TEST(VisibleText, ALimitShowsTheSequencesThatStartBeforeIt) {
  EXPECT_EQ(visible_text("abcdef", 3), "abc");
  // The limit counts input bytes. The check mark starts at byte 2, so a limit of 3 shows all three
  // of its bytes, while a limit of 2 shows none.
  EXPECT_EQ(visible_text("ab\xE2\x9C\x93z", 3), "ab\xE2\x9C\x93");
  EXPECT_EQ(visible_text("ab\xE2\x9C\x93z", 2), "ab");
  // Two input bytes give three characters, as the doubled backslash does not count against the
  // limit.
  EXPECT_EQ(visible_text("a\\b", 2), R"(a\\)");
  EXPECT_EQ(visible_text("abc", 10), "abc");
  EXPECT_EQ(visible_text("abc", 0), "");
}

}  // namespace
}  // namespace gz
