// Tests of quoting text for failure messages.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "runner/vocabulary/quoted_text.hpp"

namespace gz {
namespace {

TEST(QuotedText, EscapesQuotesBackslashesAndControls) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"l1\nl2\r\t", R"("l1\nl2\r\t")"},
      {std::string_view("\0\x1b\x7f", 3), R"("\0\u{1b}\u{7f}")"},
      {"\xc2\x85 caf\xc3\xa9 it's", "\"\\u{85} caf\xc3\xa9 it's\""},
      {"", R"("")"},
  };
  for (const auto& [text, quoted] : cases) {
    SCOPED_TRACE(quoted);
    EXPECT_EQ(quoted_text(text), quoted);
  }
}

}  // namespace
}  // namespace gz
