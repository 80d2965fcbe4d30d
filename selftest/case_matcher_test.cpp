// Tests of comparing outputs with a case file's expected lines: patterns, redactions, CRLF, the
// last line without a line feed, escapes; and of the lines blessing writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/cases/case_file.hpp"
#include "tests/cases/case_matcher.hpp"

namespace gz::golden::cases {
namespace {

// The redactions of a Windows run: each path in both separator forms.
const Redactions kRedact{{"C:\\T\\.tmpAb3xYz", "C:/T/.tmpAb3xYz"},
                         {"C:\\p", "C:/p"},
                         {"C:\\p\\target\\debug\\zib.exe", "C:/p/target/debug/zib.exe"},
                         {".exe"}};

// The block of expected lines written after their four spaces.
WholeOutput block(const std::vector<std::string_view>& written) {
  WholeOutput result;
  result.line = 10;
  std::size_t line = 11;
  for (const std::string_view text : written) {
    auto expected = read_expected_line(text);
    EXPECT_TRUE(expected.has_value()) << text;
    if (!expected) continue;
    expected->line = line++;
    result.lines.push_back(std::move(*expected));
  }
  return result;
}

bool matches(const std::vector<std::string_view>& written, std::string_view output,
             bool binary = false) {
  const std::string text = normalized_output(output, binary);
  return lines_match(block(written).lines, output_lines(text), kRedact);
}

struct MatchRow {
  std::vector<std::string_view> expected;
  std::string_view output;
  bool binary;
  bool matches;
};

const MatchRow kMatches[] = {
    // Whole outputs.
    {{}, "", false, true},
    {{}, "\n", false, false},
    {{""}, "\n", false, true},
    {{"one"}, "one\n", false, true},
    {{"one"}, "one", false, false},
    {{"one (no-eol)"}, "one", false, true},
    {{"one (no-eol)"}, "one\n", false, false},
    {{"one"}, "one\ntwo\n", false, false},
    {{"one", "two"}, "one\n", false, false},
    {{"one"}, "One\n", false, false},
    // CRLF is read as a line feed, unless the case is binary.
    {{"one", "two"}, "one\r\ntwo\r\n", false, true},
    {{"one", "two"}, "one\r\ntwo\r\n", true, false},
    {{"one\\r (esc)", "two\\r (esc)"}, "one\r\ntwo\r\n", true, true},
    {{"one\\r (esc)"}, "one\r\n", false, false},
    {{"lone\\rcr (esc)"}, "lone\rcr\n", false, true},
    // "..." takes any number of lines, none included.
    {{"..."}, "", false, true},
    {{"..."}, "a\nb\nc", false, true},
    {{"a", "...", "c"}, "a\nc\n", false, true},
    {{"a", "...", "c"}, "a\nb\nb\nc\n", false, true},
    {{"a", "...", "c"}, "a\nb\nc\nd\n", false, false},
    {{"...", "c", "...", "c"}, "c\nx\nc\nc\n", false, true},
    {{"... (esc)"}, "...\n", false, true},
    {{"... (esc)"}, "x\n", false, false},
    // [..] takes any text within one line.
    {{"[..]"}, "\n", false, true},
    {{"[..]"}, "anything at all\n", false, true},
    {{"[..]"}, "a\nb\n", false, false},
    {{"a[..]c[..]e"}, "abcdcxe\n", false, true},
    {{"a[..]c[..]e"}, "abde\n", false, false},
    {{"\\[..] (esc)"}, "[..]\n", false, true},
    {{"\\[..] (esc)"}, "xy\n", false, false},
    // Redactions, in either separator form.
    {{"[HOME]/.qmr"}, "C:\\T\\.tmpAb3xYz/.qmr\n", false, true},
    {{"[HOME]/.qmr"}, "C:/T/.tmpAb3xYz/.qmr\n", false, true},
    {{"[HOME]/.qmr"}, "C:/T/.tmpOther/.qmr\n", false, false},
    {{"[ZIB] list"}, "C:/p/target/debug/zib.exe list\n", false, true},
    {{"[ROOT]/target/debug/zib[EXE] list"}, "C:/p/target/debug/zib.exe list\n", false, true},
    {{"zib[EXE]"}, "zib\n", false, false},
    {{"\\[HOME] (esc)"}, "[HOME]\n", false, true},
    // Escapes.
    {{"\\x1b[1mbold\\x1b[0m (esc)"}, "\x1b[1mbold\x1b[0m\n", false, true},
    {{"\\xff\\xfe (esc)"}, "\xff\xfe\n", false, true},
    {{"a\\\\b (esc)"}, "a\\b\n", false, true},
    {{"a\\b"}, "a\\b\n", false, true},
    {{"tab\\there (esc)"}, "tab\there\n", false, true},
};

TEST(CaseMatcher, MatchesPatternsRedactionsAndLineEnds) {
  for (const MatchRow& row : kMatches) {
    std::string expected;
    for (const auto line : row.expected) expected += std::string(line) + " | ";
    SCOPED_TRACE(expected + "against \"" + std::string(row.output) + "\"");
    EXPECT_EQ(matches(row.expected, row.output, row.binary), row.matches);
  }
}

TEST(CaseMatcher, ManyPatternsOnALongLineTakeNoLongerThanTheLineIsLong) {
  // Without remembering what failed, each [..] would try every split of the line once more.
  std::vector<std::string_view> expected{"[..]a[..]a[..]a[..]a[..]a[..]a[..]a[..]a[..]b"};
  EXPECT_FALSE(matches(expected, std::string(20000, 'a') + "\n"));
}

struct BlessRow {
  std::string_view output_line;
  bool no_eol;
  std::string_view blessed;
};

const BlessRow kBlessed[] = {
    {"plain text", false, "plain text"},
    {"", false, ""},
    {"last", true, "last (no-eol)"},
    {"C:\\T\\.tmpAb3xYz\\x", false, "[HOME]\\x"},
    {"C:/p/target/debug/zib.exe list", false, "[ZIB] list"},
    {"C:\\p\\tests", false, "[ROOT]\\tests"},
    {"a\\b", false, "a\\b"},
    {"cr\r", false, "cr\\r (esc)"},
    {"tab\tand\\", false, "tab\\tand\\\\ (esc)"},
    {"\x1b[0m", false, "\\x1b[0m (esc)"},
    {"bad \xff byte", false, "bad \\xff byte (esc)"},
    {"caf\xc3\xa9", false, "caf\xc3\xa9"},
    {"...", false, "... (esc)"},
    {"...", true, "... (no-eol)"},
    {"a [..] b", false, "a \\[..] b (esc)"},
    {"[HOME] in C:/T/.tmpAb3xYz", false, "\\[HOME] in [HOME] (esc)"},
    {"[x]", false, "[x]"},
    {"\\[..]", false, "\\\\\\[..] (esc)"},
    {"[[..]", false, "[\\[..] (esc)"},
    {"ends (esc)", false, "ends (esc) (esc)"},
    {"ends (no-eol)", false, "ends \\x28no-eol) (esc)"},
    {"ends (no-eol)", true, "ends \\x28no-eol) (no-eol) (esc)"},
};

TEST(CaseMatcher, BlessedLinesReadBackAsWhatTheyMatch) {
  for (const BlessRow& row : kBlessed) {
    SCOPED_TRACE(row.output_line);
    const OutputLine line{row.output_line, row.no_eol};
    const std::string blessed = blessed_line(line, kRedact);
    EXPECT_EQ(blessed, row.blessed);
    auto read = read_expected_line(blessed);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(line_matches(*read, line, kRedact));
    EXPECT_FALSE(read->any_lines);
  }
}

TEST(CaseMatcher, BlessingABlockKeepsTheLinesThatStillMatch) {
  const WholeOutput expected =
      block({"first [..]", "...", "gone", "C:/T/.tmpAb3xYz fixed", "last (no-eol)"});
  const std::string output = "first anything\nx\ny\nC:/T/.tmpAb3xYz fixed\nnew in C:/p\nlast";
  const BlockComparison comparison = compare_block(expected, output_lines(output), kRedact);
  EXPECT_FALSE(comparison.matches);
  EXPECT_EQ(comparison.mismatch_line, 13U);  // "gone"
  // "gone" is rewritten in its place by the line that took it; "..." keeps the one before.
  EXPECT_EQ(comparison.blessed,
            (std::vector<std::string>{"first [..]", "...", "y", "C:/T/.tmpAb3xYz fixed",
                                      "new in [ROOT]", "last (no-eol)"}));
  EXPECT_EQ(comparison.expected_shown, "first [..]\n...\ngone\nC:/T/.tmpAb3xYz fixed\nlast");
  EXPECT_EQ(comparison.blessed_shown,
            "first [..]\n...\ny\nC:/T/.tmpAb3xYz fixed\nnew in [ROOT]\nlast");
}

TEST(CaseMatcher, AnOutputLongerThanItsBlockPointsAtTheHeader) {
  const BlockComparison comparison =
      compare_block(block({"one"}), output_lines("one\ntwo\n"), kRedact);
  EXPECT_FALSE(comparison.matches);
  EXPECT_EQ(comparison.mismatch_line, 10U);
  EXPECT_EQ(comparison.blessed, (std::vector<std::string>{"one", "two"}));
}

TEST(CaseMatcher, AMatchingBlockIsBlessedAsWritten) {
  const BlockComparison comparison =
      compare_block(block({"[..]", "..."}), output_lines("a\nb\nc\n"), kRedact);
  EXPECT_TRUE(comparison.matches);
  EXPECT_EQ(comparison.blessed, (std::vector<std::string>{"[..]", "..."}));
}

}  // namespace
}  // namespace gz::golden::cases
