// Tests of the UTF-8 check, the lossy decoding that shows arbitrary bytes as text, and trimming.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/utf8.hpp"

namespace gz {
namespace {

struct DecodeCase {
  std::string_view bytes;
  std::string_view text;
};

// Each maximal subpart of an ill-formed sequence is one U+FFFD; a byte that can start nothing is
// one on its own.
const DecodeCase kDecodeCases[] = {
    {"", ""},
    {"plain ascii\r\n", "plain ascii\r\n"},
    {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"\x80", "\uFFFD"},
    {"\xBF\xBF", "\uFFFD\uFFFD"},
    {"\xFF", "\uFFFD"},
    {"a\xFE"
     "b",
     "a\uFFFD"
     "b"},
    {"\xC0\xAF", "\uFFFD\uFFFD"},  // overlong lead
    {"\xC1\xBF", "\uFFFD\uFFFD"},
    {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
    {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
    {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    {"\xF5\x80", "\uFFFD\uFFFD"},
    {"\xF0\x9F\x98", "\uFFFD"},  // truncated at the end: one subpart
    {"\xF0\x9F\x98"
     "A",
     "\uFFFD"
     "A"},
    {"\xE2\x82", "\uFFFD"},
    {"\xE2\x82\xE2\x82\xAC", "\uFFFD\xE2\x82\xAC"},
    {"\xC3", "\uFFFD"},
    {"\xC3 ", "\uFFFD "},
    {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a replacement character stays one
    {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"\xED\x9F\xBF", "\xED\x9F\xBF"},
    // The example of the Unicode standard (table 3-8).
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a\uFFFD\uFFFD\uFFFD"
     "b\uFFFD"
     "c\uFFFD\uFFFD"
     "d"},
    {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
};

TEST(NextCodePoint, GivesTheFirstCharacterOrItsMaximalInvalidSubpart) {
  const struct {
    std::string_view text;
    std::size_t length;
    char32_t value;
    bool valid;
  } cases[] = {
      {"a\xC3\xA9", 1, U'a', true},
      {std::string_view("\0x", 2), 1, 0, true},
      {"\xC3\xA9x", 2, 0xE9, true},
      {"\xE2\x82\xAC", 3, 0x20AC, true},
      {"\xF0\x9F\x98\x80!", 4, 0x1F600, true},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, true},
      {"\xED\x9F\xBF", 3, 0xD7FF, true},
      {"\x80\x80", 1, 0xFFFD, false},
      {"\xC3t", 1, 0xFFFD, false},  // a lead byte without its continuation
      {"\xC3", 1, 0xFFFD, false},
      {"\xC0\xAF", 1, 0xFFFD, false},  // overlong
      {"\xE0\x80\xAF", 1, 0xFFFD, false},
      {"\xED\xA0\x80", 1, 0xFFFD, false},      // surrogate
      {"\xF4\x90\x80\x80", 1, 0xFFFD, false},  // above U+10FFFF
      {"\xE2\x82", 2, 0xFFFD, false},
      {"\xE2\x82(", 2, 0xFFFD, false},
      {"\xF0\x9F\x98", 3, 0xFFFD, false},
      {"\xFF", 1, 0xFFFD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const CodePoint next = next_code_point(c.text);
    EXPECT_EQ(next.length, c.length);
    EXPECT_EQ(static_cast<std::uint32_t>(next.value), static_cast<std::uint32_t>(c.value));
    EXPECT_EQ(next.valid, c.valid);
  }
}

TEST(DecodeLossy, ReplacesEachMaximalInvalidSubpart) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decode_lossy(c.bytes), c.text);
  }
}

TEST(IsValidUtf8, AcceptsExactlyWellFormedText) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
}

TEST(TrimWhiteSpace, TakesUnicodeWhiteSpaceOffBothEndsAndNothingElse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  42 ", "42"},
      {"\xC2\x85\xC2\xA0 a b \xE2\x80\xA8\xE3\x80\x80", "a b"},
      {"\xE2\x80\x8B"
       "1",
       "\xE2\x80\x8B"
       "1"},               // a zero-width space is not white
      {" \xFF ", "\xFF"},  // invalid bytes are text
      {"1\xE2\x80 ", "1\xE2\x80"},
      {"\xF0", "\xF0"},
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(trim_white_space(text), trimmed);
  }
}

}  // namespace
}  // namespace gz
