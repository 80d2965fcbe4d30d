// Tests of the parameterised-string expansion and of the compiled terminfo reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "runner/console/parameterized_string.hpp"
#include "runner/console/term_description.hpp"
#include "selftest/support/compiled_terminfo.hpp"

namespace gz {
namespace {

using test_support::CompiledTerminfo;

// Checks the expansion of parameterised capability strings and the reading of compiled terminfo
// bytes. Most expansion tests run a table of capabilities through one helper, which starts each
// call with fresh static variables and turns a refusal into text, so that it shows up as a
// mismatch. Most reader tests build a file image with CompiledTerminfo, pass its bytes to
// read_term_description and compare the resulting maps. The malformed cases begin with an image
// that is known to read and then spoil one thing in it. The system test joins both halves by
// expanding a string that the reader returned.
std::string expanded(std::string_view capability, std::vector<TermValue> parameters = {}) {
  TermStaticVariables statics{};
  auto result = expand_parameterized(capability, parameters, statics);
  if (!result) return "error: " + result.error();
  return *result;
}

TEST(ParameterizedString, ExpandsEveryKindOfCode) {
  // Three-way chain on the colour number. For 9, 9<8 gives 0 and 9<16 gives 1, so the text is "9"
  // and then 9-8, which is 1: "91". For 200 both tests give 0 and the last part writes "38;5;200".
  const std::string xterm_setaf =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  // Binary codes take the value pushed first as the left operand: 7 and 2 under %- give 5. The
  // later rows write the escape character as \033 because a hexadecimal escape has no length
  // limit: in "\x1bb" or "\x1b1" the next character would be read as another digit of it.
  const struct {
    const char* name;
    std::string capability;
    // Bound to %p1 upwards. The list may be shorter than the codes ask for: %p9 with no parameters
    // reads as 0.
    std::vector<TermValue> parameters;
    std::string expected;
  } cases[] = {
      {"plain text", "\x1b[0m", {}, "\x1b[0m"},
      {"percent", "100%%", {}, "100%"},
      {"decimal", "\x1b[3%p1%dm", {1}, "\x1b[31m"},
      {"missing parameters are 0", "%p1%d;%p9%d", {}, "0;0"},
      {"else-if chain, first", xterm_setaf, {3}, "\x1b[33m"},
      {"else-if chain, second", xterm_setaf, {9}, "\x1b[91m"},
      {"else-if chain, last", xterm_setaf, {200}, "\x1b[38;5;200m"},
      {"nested conditionals", "%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
      {"skipped branch holds a nested conditional", "%?%p1%t%?%p2%tA%;X%eC%;", {0, 1}, "C"},
      {"condition without else", "%?%p1%tyes%;!", {0}, "!"},
      {"arithmetic",
       "%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d",
       {7, 2},
       "9 5 14 3 1"},
      {"negative division truncates", "%{0}%p1%-%{2}%/%d", {7}, "-3"},
      {"bit operations", "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d", {12, 10}, "8 14 6 -13"},
      {"comparisons", "%p1%p2%=%d%p1%p2%>%d%p1%p2%<%d", {3, 2}, "010"},
      {"logical operations", "%p1%p2%A%d%p1%p2%O%d%p1%!%d%p2%!%d", {5, 0}, "0101"},
      {"increment of the first two", "%i%p1%d;%p2%d;%p3%d", {0, 9, 5}, "1;10;5"},
      {"character constant", "%'A'%p1%+%c", {2}, "C"},
      {"character constant of a percent", "%'%'%c", {}, "%"},
      {"integer constant", "%{1000}%p1%+%d", {24}, "1024"},
      {"dynamic variables", "%p1%Pa%p2%Pz%gz%ga%-%d", {3, 10}, "7"},
      {"static variables", "%p1%PA%gA%gA%*%d", {6}, "36"},
      {"unset variables are 0", "%gq%d%gQ%d", {}, "00"},
      {"character", "%p1%c", {65}, "A"},
      {"text and its length", "%p1%s=%p1%l%d", {std::string("abc")}, "abc=3"},
      {"zero padding", "%p1%03d", {7}, "007"},
      {"width", "%p1%5d|", {42}, "   42|"},
      {"left justified", "%p1%:-5d|", {42}, "42   |"},
      {"plus sign", "%p1%:+d %p2%:+d", {5, -5}, "+5 -5"},
      {"space sign", "%p1% d", {5}, " 5"},
      {"precision", "%p1%.3d", {5}, "005"},
      {"zero precision of zero", "[%p1%.0d]", {0}, "[]"},
      {"octal and hexadecimal", "%p1%o %p1%x %p1%X", {255}, "377 ff FF"},
      {"alternate forms", "%p1%#o %p1%#x %p1%#X %p2%#x", {8, 0}, "010 0x8 0X8 0"},
      {"negative number as unsigned", "%p1%x", {-1}, "ffffffff"},
      {"text width and precision",
       "[%p1%5s][%p1%:-5s][%p1%.2s]",
       {std::string("abc")},
       "[  abc][abc  ][ab]"},
      {"wrapping arithmetic", "%{2147483647}%{1}%+%d", {}, "-2147483648"},
      {"%p10 is %p1 then a 0", "%p10%d", {4}, "04"},
      {"delays are kept", "\x1b[m$<2>", {}, "\x1b[m$<2>"},
      // Leniencies that descriptions in use need.
      {"an empty stack gives 0", "\033%!1\033[m\033%!0", {}, "\0331\033[m\0330"},
      {"arithmetic on an empty stack", "%+%d%s.", {}, "0."},
      {"a variable set from an empty stack", "%Pa%ga%d", {}, "0"},
      {"a lone percent at the end", "\033G0\033%", {}, "\033G0\033"},
      {"a conditional left open, taken", "\033b%?%p1%{0}%=%t1%e%p1%{1}%=%t2%e?", {1}, "\033b2"},
      {"a conditional left open, not taken", "\033b%?%p1%{0}%=%t1%e?", {5}, "\033b?"},
      {"a then part left open", "%?%p1%tA", {0}, ""},
  };
  // Rows share no variables, since the helper makes new statics for each call. A %PA in one row
  // therefore cannot reach the row that expects unset variables to be 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused string arrives here as "error: ...", which is no row's expected text, so it cannot
    // pass by accident.
    EXPECT_EQ(expanded(c.capability, c.parameters), c.expected);
  }
}

TEST(ParameterizedString, MalformedStringsAreRefused) {
  // These rows mark the border of the leniencies accepted above. A conditional may be left open at
  // the end of the string, but %t, %e or %; with no %? before it is refused, and so is an unknown
  // code.
  const struct {
    const char* name;
    std::string capability;
  } cases[] = {
      {"unknown code", "%z"},
      {"%p0", "%p0%d"},
      {"%p without a digit", "%p"},
      {"division by zero", "%p1%{0}%/%d"},
      {"modulo by zero", "%p1%{0}%m%d"},
      {"%; without %?", "A%;"},
      {"%t outside a conditional", "%p1%tA"},
      {"%e outside a conditional", "A%eB"},
      {"unfinished character constant", "%'A"},
      {"unfinished integer constant", "%{12"},
      {"empty integer constant", "%{}"},
      {"integer constant too large", "%{99999999999}%d"},
      {"bad variable name", "%p1%P1"},
      {"unknown conversion", "%p1%5q"},
      {"huge width", "%p1%99999999999999999999d"},
      {"huge precision", "%p1%.5000d"},
      {"text where a number belongs", "%p2%d"},
      {"number where a text belongs", "%p1%s"},
  };
  // The order matters to the last two rows: %p2%d meets the text where a number belongs, and %p1%s
  // meets the number where a text belongs. The 1 is also the dividend in the rows that divide by
  // zero.
  const std::vector<TermValue> parameters = {1, std::string("text")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TermStaticVariables statics{};
    EXPECT_FALSE(expand_parameterized(c.capability, parameters, statics).has_value());
  }
}

// A width of 4096 must still be accepted: the value 1 comes out behind 4095 blanks. The refusals
// above cover a precision of 5000 and a width too long for an integer.
TEST(ParameterizedString, WidthUpToTheLimitIsWritten) {
  EXPECT_EQ(expanded("%p1%4096d", {1}).size(), 4096U);
}

TEST(ParameterizedString, StaticVariablesLastAcrossExpansions) {
  // One object goes into both expansions. With a new one for the second call, the stored 5 would
  // be lost.
  TermStaticVariables statics{};
  const std::vector<TermValue> five = {5};
  ASSERT_TRUE(expand_parameterized("%p1%PS", five, statics));
  // The case of the letter picks the kind of variable. %gS reads the static S set by the previous
  // call and gives 5, while %gs reads a dynamic variable that this expansion has not set and gives
  // 0: "50".
  const auto read = expand_parameterized("%gS%d%gs%d", {}, statics);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "50");
}

TEST(TermDescriptionReader, ReadsNamesNumbersAndStringsByPosition) {
  CompiledTerminfo file;
  file.names = "mono|colour-ish|A test terminal";
  // One entry of each kind: 0 is false, 1 is true and -2 marks a cancelled capability. Only the 1,
  // at position 1, reaches the result, as "am".
  file.booleans = {0, 1, -2};
  // Position 0 is "cols". The -2 at position 2 marks a cancelled number, which must be left out
  // and not be read as a huge unsigned value.
  file.number(0, 80).number(test_support::kColorsPosition, 8).number(2, -2);
  file.string(test_support::kSgr0Position, "\x1b[m")
      .string(test_support::kSetafPosition, "\x1b[3%p1%dm");
  // Set by direct index, which does not lengthen the list, so the entry must exist by now. An
  // offset of -2 means cancelled and must not be followed into the string table.
  file.string_offsets[5] = -2;
  const auto description = read_term_description(file.bytes());
  ASSERT_TRUE(description) << description.error();
  // The names field is one string split at each '|'. The last part is the long description and may
  // hold blanks.
  EXPECT_EQ(description->names,
            (std::vector<std::string>{"mono", "colour-ish", "A test terminal"}));
  // The whole map is compared, so a false or cancelled capability has to be missing from it, not
  // present as false.
  EXPECT_EQ(description->booleans, (std::map<std::string, bool, std::less<>>{{"am", true}}));
  EXPECT_EQ(description->numbers,
            (std::map<std::string, std::uint32_t, std::less<>>{{"cols", 80}, {"colors", 8}}));
  EXPECT_EQ(description->strings, (std::map<std::string, std::string, std::less<>>{
                                      {"sgr0", "\x1b[m"}, {"setaf", "\x1b[3%p1%dm"}}));
}

TEST(TermDescriptionReader, ReadsThirtyTwoBitNumbers) {
  CompiledTerminfo file;
  file.wide_numbers = true;
  // 0x1000000 is 16777216, far above the 32767 that a signed 16-bit number can hold, so it comes
  // back whole only if four bytes are read for each number.
  file.number(test_support::kColorsPosition, 0x1000000);
  const auto description = read_term_description(file.bytes());
  ASSERT_TRUE(description) << description.error();
  EXPECT_EQ(description->numbers.at("colors"), 0x1000000U);
}

TEST(TermDescriptionReader, TheAlignmentByteComesAfterAnOddNamesAndBooleansLength) {
  for (const std::string names : {"ab", "abc"}) {
    // The names take a closing zero, so "ab" fills 3 bytes and "abc" fills 4. With 0, 1 or 2
    // booleans added, three of the six sums are odd (3, 5 and 5) and need the extra byte, and
    // three are even and must not have it.
    for (const std::size_t flags : {0U, 1U, 2U}) {
      CompiledTerminfo file;
      file.names = names;
      file.booleans.assign(flags, 1);
      file.number(0, 132);
      SCOPED_TRACE(names + " " + std::to_string(flags));
      const auto description = read_term_description(file.bytes());
      ASSERT_TRUE(description) << description.error();
      // A reader that skipped the byte wrongly, or forgot to skip it, would pair bytes from
      // different places and not arrive at 132.
      EXPECT_EQ(description->numbers.at("cols"), 132U);
    }
  }
}

TEST(TermDescriptionReader, MoreEntriesThanTheStandardNamesAreSkipped) {
  CompiledTerminfo file;
  file.booleans.assign(60, 1);
  file.numbers.assign(50, 3);
  // Position 500 lies beyond the standard string names, so this entry has no name to be stored
  // under. The second string shows that known entries are still read beside it.
  file.string(500, "extra").string(test_support::kOpPosition, "\x1b[39;49m");
  const auto description = read_term_description(file.bytes());
  ASSERT_TRUE(description) << description.error();
  // 60 flags and 50 numbers went in. What is left, 44 and 39, is the number of standard names of
  // each kind.
  EXPECT_EQ(description->booleans.size(), 44U);
  EXPECT_EQ(description->numbers.size(), 39U);
  EXPECT_EQ(description->strings.size(), 1U);
}

TEST(TermDescriptionReader, MalformedFilesFailTheRead) {
  CompiledTerminfo good;
  good.string(test_support::kSgr0Position, "\x1b[m");
  const std::string bytes = good.bytes();
  // The untouched image must read first. Otherwise the cases below could fail for a reason other
  // than the damage they name.
  ASSERT_TRUE(read_term_description(bytes));

  // Overwrites bytes in a copy and leaves its length alone, so the positions must lie inside the
  // image. Header fields are two bytes, low byte first: 2 is the names size, 4, 6 and 8 are the
  // counts of booleans, numbers and strings, and the names begin at 12. For example {0x00, 0x80}
  // is -32768 and {0x00, 0x10} is 4096.
  const auto with = [&bytes](std::size_t at, std::initializer_list<unsigned char> values) {
    std::string changed = bytes;
    for (const unsigned char value : values) changed[at++] = static_cast<char>(value);
    return changed;
  };
  const auto table_size_at = 10;
  // Drops the closing zero of the only string before the image is built. This differs from cutting
  // the finished file, where the header promises more bytes than there are.
  CompiledTerminfo unterminated = good;
  unterminated.table.pop_back();
  CompiledTerminfo past_table = good;
  // An offset equal to the table size is the smallest one that is out of range, as the last valid
  // index is one less.
  past_table.string_offsets.push_back(static_cast<std::int16_t>(past_table.table.size()));
  CompiledTerminfo negative_offset = good;
  // -1 and -2 are the agreed marks for absent and cancelled strings. Any other negative offset is
  // an error, and -3 is the nearest one.
  negative_offset.string_offsets.push_back(-3);

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated header", bytes.substr(0, 11)},
      {"truncated string table", bytes.substr(0, bytes.size() - 1)},
      {"truncated in the names", bytes.substr(0, 15)},
      {"wrong magic", with(0, {0x1A, 0x02})},
      {"magic of the other byte order", with(0, {0x01, 0x1A})},
      {"negative names size", with(2, {0xFF, 0xFF})},
      {"negative boolean count", with(4, {0xFE, 0xFF})},
      {"negative number count", with(6, {0x00, 0x80})},
      {"negative string count", with(8, {0xFF, 0xFF})},
      {"negative table size", with(table_size_at, {0xFF, 0xFF})},
      {"names overrun the file", with(2, {0xFF, 0x7F})},
      {"booleans overrun the file", with(4, {0x00, 0x10})},
      {"numbers overrun the file", with(6, {0x00, 0x10})},
      {"string offsets overrun the file", with(8, {0x00, 0x10})},
      {"string table overruns the file", with(table_size_at, {0x00, 0x10})},
      {"names without their zero",
       with(12, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'})},
      {"string without its zero", unterminated.bytes()},
      {"offset past the string table", past_table.bytes()},
      {"negative offset", negative_offset.bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_term_description(c.bytes).has_value());
  }
}

TEST(TermDescriptionReader, EveryTruncationOfARealFileFails) {
  CompiledTerminfo file;
  file.booleans = {1, 1, 0};
  file.number(test_support::kColorsPosition, 8);
  file.string(test_support::kSetafPosition, "\x1b[3%p1%dm")
      .string(test_support::kSgr0Position, "\x1b[m");
  const std::string bytes = file.bytes();
  // Stops one short of the full size, because the complete image is valid. A cut anywhere, even of
  // the final byte, has to be noticed.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(read_term_description(bytes.substr(0, size)).has_value()) << size;
  }
}

TEST(TermDescriptionReader, ReadsTheSystemsXtermDescription) {
  std::optional<std::filesystem::path> found;
  for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    const std::filesystem::path path = std::filesystem::path(folder) / "x" / "xterm-256color";
    // The overload with an error code keeps a missing or unreadable folder from throwing, so the
    // search goes on to the next one.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      found = path;
      break;
    }
  }
  // A system without the description says nothing about the reader, so the test is skipped and not
  // failed.
  if (!found) GTEST_SKIP() << "no xterm-256color description on this system";
  const auto bytes = platform::read_file(*found);
  ASSERT_TRUE(bytes);
  const auto description = read_term_description(*bytes);
  ASSERT_TRUE(description) << description.error();
  EXPECT_EQ(description->names.front(), "xterm-256color");
  EXPECT_EQ(description->numbers.at("colors"), 256U);
  EXPECT_TRUE(description->booleans.contains("am"));
  // A named variable, because the parameters are passed below as its address and a count of one.
  const TermValue green = 2;
  TermStaticVariables statics{};
  const auto setaf = expand_parameterized(description->strings.at("setaf"), {&green, 1}, statics);
  ASSERT_TRUE(setaf);
  EXPECT_EQ(*setaf, "\x1b[32m");
  EXPECT_EQ(description->strings.at("sgr0"), "\x1b(B\x1b[m");
}

TEST(TermDescriptionReader, TheBuiltInMsysDescription) {
  const TermDescription description = builtin_msys_description();
  // This description is built in code and not read from a file. The lookups with at() below throw
  // if an entry is missing, which also fails the test.
  EXPECT_EQ(description.names, std::vector<std::string>{"cygwin"});
  EXPECT_TRUE(description.booleans.empty());
  EXPECT_EQ(description.numbers.at("colors"), 8U);
  EXPECT_EQ(description.strings.at("sgr0"), "\x1b[0m");
  EXPECT_EQ(description.strings.at("bold"), "\x1b[1m");
  EXPECT_EQ(description.strings.at("setaf"), "\x1b[3%p1%dm");
  EXPECT_EQ(description.strings.at("setab"), "\x1b[4%p1%dm");
}

}  // namespace
}  // namespace gz
