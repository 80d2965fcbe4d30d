// Tests of comparing outputs with a case file's expected lines: patterns, redactions, CRLF, the
// last line without a line feed, escapes; and of the lines blessing writes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_matcher.hpp"
#include "tests/case_files/case_syntax.hpp"

namespace gz::golden::case_files {
namespace {

// The redactions of a Windows run: each path in both separator forms, and a "/" in the path after
// one that matches either separator.
const Redactions kRedact{{"C:\\T\\.tmpAb3xYz", "C:/T/.tmpAb3xYz"},
                         {"C:\\p", "C:/p"},
                         {"C:\\p\\target\\debug\\zib.exe", "C:/p/target/debug/zib.exe"},
                         {".exe"},
                         {"/", "\\"}};

// The block of expected lines written after their four spaces.
WholeOutput block(const std::vector<std::string_view>& written) {
  WholeOutput result;
  result.line = 10;
  std::size_t line = 11;
  for (const std::string_view text : written) {
    auto expected = read_expected_line(text);
    // An EXPECT, since gtest's ASSERT macros return without a value and this function returns one.
    // The check on the next line therefore has to keep an unreadable text from being dereferenced.
    EXPECT_TRUE(expected.has_value()) << text;
    if (!expected) continue;
    // Counted only for lines that were read, so the numbers stay consecutive with the positions in
    // result.lines.
    expected->line = line++;
    result.lines.push_back(std::move(*expected));
  }
  return result;
}

// Takes the whole route of a non-binary or binary case: the output is normalized first, then split
// into lines, then held against the block. The flag acts only in the first step, so CRLF rows
// differ by it alone.
bool matches(const std::vector<std::string_view>& written, std::string_view output,
             bool binary = false) {
  // Held in a named string so that it outlives the splitting and the comparison below.
  const std::string text = normalized_output(output, binary);
  return lines_match(block(written).lines, output_lines(text), kRedact);
}

// One block of written lines, one raw output and the verdict wanted for the pair. An empty
// `expected` stands for a block without lines, which matches an empty output but not a lone line
// feed.
struct MatchRow {
  std::vector<std::string_view> expected;
  std::string_view output;
  bool binary;
  bool matches;
};

// Rows come in near pairs, one that matches and one that just fails. "ab[..]ba" takes "abba" with
// nothing between, but not "aba", whose one b can't serve both texts. "[..]aa[..]ab" takes "aaab"
// with both patterns empty, while "[..]ab[..]ab" fails on "aba", as only "a" is left after the
// first "ab".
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
    // A "/" in the path after a redaction is either separator; past the path, itself.
    {{"[HOME]/.qmr/zibery/x"}, "C:\\T\\.tmpAb3xYz\\.qmr\\zibery\\x\n", false, true},
    {{"[HOME]/.qmr/zibery/x"}, "C:\\T\\.tmpAb3xYz/.qmr\\zibery/x\n", false, true},
    {{"'[ROOT]/a' b/c"}, "'C:\\p\\a' b/c\n", false, true},
    {{"'[ROOT]/a' b/c"}, "'C:\\p\\a' b\\c\n", false, false},
    {{"[ZIB] a/b"}, "C:\\p\\target\\debug\\zib.exe a\\b\n", false, false},
    {{"a/b"}, "a\\b\n", false, false},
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
    // "..." and [..] together, where a matcher that takes the first way it finds goes wrong.
    {{"...", "a", "...", "a", "..."}, "b\na\nb\na\nb\n", false, true},
    {{"...", "a", "...", "a"}, "a\nb\n", false, false},
    {{"...", "...", "a"}, "x\na\n", false, true},
    {{"a", "...", "...", "b"}, "a\nb\n", false, true},
    {{"...", "a (no-eol)"}, "x\na", false, true},
    {{"...", "a (no-eol)"}, "x\na\n", false, false},
    {{"...", "[..]a[..]", "[..]a[..]"}, "a\nb\na\n", false, false},
    {{"...", "[..]a[..]", "[..]a[..]"}, "b\nxa\nay\n", false, true},
    {{"...", "[..]a[..]", "..."}, "b\nb\na\nb\n", false, true},
    {{"[..]", "...", "[..]"}, "x\n", false, false},
    {{"[..][..]"}, "x\n", false, true},
    {{"a[..][..]b"}, "ab\n", false, true},
    {{"ab[..]ba"}, "aba\n", false, false},
    {{"ab[..]ba"}, "abba\n", false, true},
    {{"a[..]a"}, "a\n", false, false},
    {{"[..]aa[..]ab"}, "aaab\n", false, true},
    {{"[..]ab[..]ab"}, "aba\n", false, false},
    {{"[..]ab[..]ab"}, "abab\n", false, true},
    {{"[HOME][..]x"}, "C:/T/.tmpAb3xYz/..x\n", false, true},
    {{"[..][HOME]"}, "in C:\\T\\.tmpAb3xYz\n", false, true},
    {{"[..][HOME]"}, "in C:\\T\\.tmpAb3xYz/\n", false, false},
};

TEST(CaseMatcher, MatchesPatternsRedactionsAndLineEnds) {
  for (const MatchRow& row : kMatches) {
    std::string expected;
    for (const auto line : row.expected) expected += std::string(line) + " | ";
    // Names the row in a failure message, since the loop runs all rows under one assertion. The
    // trace lasts until the end of this iteration.
    SCOPED_TRACE(expected + "against \"" + std::string(row.output) + "\"");
    EXPECT_EQ(matches(row.expected, row.output, row.binary), row.matches);
  }
}

// Nothing here measures time. The line has no "b", so no split can succeed, and placing the eight
// a's among 20,000 letters can be done in more than 10^29 ways; a matcher that tried them all
// would simply not finish.
TEST(CaseMatcher, ManyPatternsOnALongLineTakeNoLongerThanTheLineIsLong) {
  // Without remembering what failed, each [..] would try every split of the line once more.
  std::vector<std::string_view> expected{"[..]a[..]a[..]a[..]a[..]a[..]a[..]a[..]a[..]b"};
  EXPECT_FALSE(matches(expected, std::string(20000, 'a') + "\n"));
}

// The plainest reading of a block: every way of giving lines to each "..." and text to each [..],
// tried one after another.
bool reference_pieces(const std::vector<Piece>& pieces, std::size_t k, std::string_view text) {
  // With the pieces used up, the line matches only if its text is used up too; leftover text is a
  // mismatch, not a prefix match.
  if (k == pieces.size()) return text.empty();
  const Piece& piece = pieces[k];
  switch (piece.kind) {
    case PieceKind::Text:
      // The prefix test comes first, so the substr behind it can't start past the end of the text.
      return text.starts_with(piece.text) &&
             reference_pieces(pieces, k + 1, text.substr(piece.text.size()));
    case PieceKind::AnyText:
      // [..][..] takes what [..] takes.
      if (k + 1 < pieces.size() && pieces[k + 1].kind == PieceKind::AnyText) {
        // Skipping to the last of a run changes no verdict, since that one still tries all the
        // cuts. It saves a nested loop for each repeat, which matters for the runs of up to six
        // that the long blocks below contain.
        return reference_pieces(pieces, k + 1, text);
      }
      // The cuts run from 0, where the pattern takes nothing, up to and including the size, where
      // it takes all the rest. Leaving out the last one would make a trailing [..] fail.
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        if (reference_pieces(pieces, k + 1, text.substr(cut))) return true;
      }
      return false;
    default: {
      // The remaining kinds differ only in their list of accepted spellings. The last branch takes
      // whatever kind isn't named above it, so a new PieceKind would be read as the exe suffix
      // unless it gets a case of its own.
      const auto& forms = piece.kind == PieceKind::Home        ? kRedact.home
                          : piece.kind == PieceKind::Root      ? kRedact.root
                          : piece.kind == PieceKind::Zib       ? kRedact.zib
                          : piece.kind == PieceKind::Separator ? kRedact.separator
                                                               : kRedact.exe;
      for (const std::string& form : forms) {
        // A form that fits here isn't enough: the pieces after it must fit the remaining text, or
        // the next form is tried.
        if (text.starts_with(form) && reference_pieces(pieces, k + 1, text.substr(form.size()))) {
          return true;
        }
      }
      return false;
    }
  }
}

// Compares the block from line `e` on with the output from line `l` on, and succeeds only if both
// run out together. It remembers no failures, so its cost grows steeply with the number of "..."
// lines; use it on short blocks only.
bool reference_block(const std::vector<ExpectedLine>& expected, std::size_t e,
                     const std::vector<OutputLine>& lines, std::size_t l) {
  if (e == expected.size()) return l == lines.size();
  if (expected[e].any_lines) {
    // Starts at `l`, where "..." takes no line, and ends at lines.size(), where it takes all that
    // are left.
    for (std::size_t taken = l; taken <= lines.size(); ++taken) {
      if (reference_block(expected, e + 1, lines, taken)) return true;
    }
    return false;
  }
  // The bounds check must stay first, as the block may still want a line when the output has
  // ended. The line feed has to agree as well as the text: "b (no-eol)" doesn't fit a "b" that
  // ends in one.
  return l < lines.size() && expected[e].no_eol == lines[l].no_eol &&
         reference_pieces(expected[e].pieces, 0, lines[l].text) &&
         reference_block(expected, e + 1, lines, l + 1);
}

TEST(CaseMatcher, BlocksOfDotsAndPatternsMatchAsEveryWayOfReadingThemWould) {
  // Few kinds of lines, so that "..." and [..] have many ways to go; many classes of equal lines
  // and few, so that both ways of following the block are taken.
  const std::vector<std::string_view> written{
      "...",        "...",           "a",         "b",          "[..]",       "a[..]",
      "[..]a",      "[..]a[..]",     "[..]b[..]", "a[..]b",     "",           "ab",
      "b (no-eol)", "[..] (no-eol)", "[HOME]",    "[..][HOME]", "[HOME][..]", "[EXE]a"};
  const std::vector<std::string_view> outputs{
      "a", "b", "ab", "ba", "", "aa", "bab", "C:/T/.tmpAb3xYz", "x C:\\T\\.tmpAb3xYz", ".exea"};
  // The fixed seed gives the same rounds in each run, so a failing round can be repeated.
  // mt19937's sequence is set by the standard, and taking remainders avoids the library's
  // distributions, whose results may differ between implementations.
  std::mt19937 random(20270103);
  int matched = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::string_view> expected;
    // Up to six expected lines, here against at most seven output strings, which keeps the
    // exhaustive reference fast over 4,000 rounds. Zero is drawn too, for the empty block.
    const std::size_t size = random() % 7;
    for (std::size_t i = 0; i < size; ++i) {
      std::string_view line = written[random() % written.size()];
      // Only the last line of an output can lack its line feed, so the marker is kept only on the
      // last expected line; elsewhere a plain "a" takes its place.
      if (line.ends_with(" (no-eol)") && i + 1 != size) line = "a";
      expected.push_back(line);
    }
    std::string output;
    const std::size_t count = random() % 8;
    for (std::size_t j = 0; j < count; ++j) {
      output += outputs[random() % outputs.size()];
      // Inner lines always get their line feed, the last one in about two of three rounds. If the
      // last string is empty and gets none, it adds nothing to the output.
      if (j + 1 != count || random() % 3 != 0) output += '\n';
    }
    std::string trace;
    for (const auto line : expected) trace += std::string(line) + " | ";
    SCOPED_TRACE(trace + "against \"" + output + "\"");
    const WholeOutput parsed = block(expected);
    // The output goes in without being normalized, which is fine as none of the strings above
    // holds a carriage return.
    const std::vector<OutputLine> lines = output_lines(output);
    const bool reference = reference_block(parsed.lines, 0, lines, 0);
    matched += reference ? 1 : 0;
    ASSERT_EQ(lines_match(parsed.lines, lines, kRedact), reference);
    const BlockComparison comparison = compare_block(parsed, lines, kRedact);
    ASSERT_EQ(comparison.matches, reference);
    // Blocks this small must be aligned; only the large ones in later tests may go without.
    ASSERT_TRUE(comparison.aligned);
    for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
      for (const OutputLine& line : lines) {
        // Checks single pairs too, including those the block comparison had no need to look at. A
        // "..." line must fit any one line, whether or not that line ends in a line feed.
        ASSERT_EQ(
            line_matches(parsed.lines[i], line, kRedact),
            parsed.lines[i].any_lines || (parsed.lines[i].no_eol == line.no_eol &&
                                          reference_pieces(parsed.lines[i].pieces, 0, line.text)));
      }
    }
  }
  // Both verdicts are common enough to have been tried.
  EXPECT_GT(matched, 100);
  EXPECT_LT(matched, 3900);
}

// Glob matching with "..." as the star: on a mismatch, the last "..." takes one line more.
bool glob_block(const std::vector<ExpectedLine>& expected, const std::vector<OutputLine>& lines) {
  std::size_t e = 0;
  std::size_t l = 0;
  // `star` is the index of the last "..." passed, and `star_lines` the output line at which the
  // block after it was last tried. Both are set together.
  std::optional<std::size_t> star;
  std::size_t star_lines = 0;
  const auto line_fits = [&](std::size_t i, std::size_t j) {
    return expected[i].no_eol == lines[j].no_eol &&
           reference_pieces(expected[i].pieces, 0, lines[j].text);
  };
  while (l < lines.size()) {
    if (e < expected.size() && expected[e].any_lines) {
      // The "..." takes nothing at first; lines are given to it only when something after it
      // fails.
      star = e++;
      star_lines = l;
    } else if (e < expected.size() && line_fits(e, l)) {
      ++e;
      ++l;
    } else if (star) {
      e = *star + 1;
      l = ++star_lines;
    } else {
      return false;
    }
  }
  while (e < expected.size() && expected[e].any_lines) ++e;
  // The output is used up here and trailing "..." lines have been passed as taking nothing; one
  // more expected line of another sort means a mismatch.
  return e == expected.size();
}

TEST(CaseMatcher, LongBlocksOfManyKindsOfLinesMatchAsAGlobWould) {
  // Blocks of 64 lines and more, with many classes of lines, against outputs that keep many
  // places of the block reached at once.
  std::mt19937 random(3);
  // Equal in what they match, different as written: classes of their own.
  const auto patterns = [](std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += "[..]";
    return text;
  };
  int matched = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    // Between 64 and 143 lines.
    const std::size_t size = 64 + random() % 80;
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % 10;
      texts.push_back(pick <= 1   ? "..."
                      : pick == 1 ? "[..]"
                      : pick == 2 ? "q[..]"
                                  : patterns(1 + random() % 6) + " " +
                                        std::to_string(random() % 10) + " [..]");
    }
    // Made only once `texts` is complete: the views point into its strings, and a push_back that
    // reallocates would leave them dangling.
    const std::vector<std::string_view> expected(texts.begin(), texts.end());
    std::string output;
    // From ten lines fewer than the block to 19 more. As `size` is at least 64, the unsigned
    // subtraction can't wrap.
    const std::size_t count = size - 10 + random() % 30;
    for (std::size_t j = 0; j < count; ++j) {
      output += "q";
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
      for (int k = 0; k < 20; ++k) {
        output += ' ';
        output += std::to_string(random() % 10);
      }
      // The digit patterns want a space on both sides of the digit, as in " 7 ", so this trailing
      // space lets the twentieth digit be found like the others.
      output += " \n";
    }
    const WholeOutput parsed = block(expected);
    const std::vector<OutputLine> lines = output_lines(output);
    const bool reference = glob_block(parsed.lines, lines);
    matched += reference ? 1 : 0;
    ASSERT_EQ(lines_match(parsed.lines, lines, kRedact), reference) << round;
  }
  // Both bounds guard the generator: if a change to the lines above made nearly all of the 300
  // rounds match, or nearly none, the comparison would prove little.
  EXPECT_GT(matched, 30);
  EXPECT_LT(matched, 270);
}

// Without an alignment the comparison still reports how far the block got. The thousand "line"
// entries take outputs 0 to 999, and "other" at index 1000 then meets output 1000.
TEST(CaseMatcher, ABlockTooLargeToAlignNamesItsFirstMismatch) {
  // 1,001 lines against 5,000 are more pairs than an alignment takes.
  std::vector<std::string_view> expected(1000, "line");
  expected.push_back("other");
  std::string output;
  for (int j = 0; j < 5000; ++j) output += "line\n";
  const WholeOutput parsed = block(expected);
  const BlockComparison comparison = compare_block(parsed, output_lines(output), kRedact);
  EXPECT_FALSE(comparison.matches);
  EXPECT_FALSE(comparison.aligned);
  EXPECT_EQ(comparison.first_expected, 1000U);
  EXPECT_EQ(comparison.first_output, 1000U);
  EXPECT_EQ(comparison.mismatch_line, parsed.lines[1000].line);
  EXPECT_EQ(comparison.blessed.size(), 5000U);  // blessing writes the whole output

  // With "..." before, the output ends before the block: its first mismatch is at the end.
  expected.insert(expected.begin(), "...");
  // Here "..." sits at index 0 and "other" at 1001. The "..." can take 4,000 lines and leave the
  // last 1,000 to "line", so "other" is reached just as the output ends, at 5000.
  const BlockComparison at_end = compare_block(block(expected), output_lines(output), kRedact);
  EXPECT_FALSE(at_end.aligned);
  EXPECT_EQ(at_end.first_expected, 1001U);
  EXPECT_EQ(at_end.first_output, 5000U);
}

TEST(CaseMatcher, AnAlignmentPastItsBoundOfWorkIsNotMade) {
  // 1,000 classes of lines against 1,000 lines of 300 bytes: more work than an alignment may do,
  // though fewer pairs than its bound of pairs.
  std::vector<std::string> texts;
  // The number makes each text a class of its own, so work done for one can't serve another. No
  // output line holds an "x", so the very first pair fails and both indexes stay 0.
  for (int i = 0; i < 1000; ++i) texts.push_back("[..]x" + std::to_string(i));
  const std::vector<std::string_view> expected(texts.begin(), texts.end());
  std::string output;
  // A million pairs in all, against the 5,005,000 of the test before; it is the length of the
  // lines that adds the work.
  for (int j = 0; j < 1000; ++j) output += std::string(300, 'y') + "\n";
  const BlockComparison comparison = compare_block(block(expected), output_lines(output), kRedact);
  EXPECT_FALSE(comparison.matches);
  EXPECT_FALSE(comparison.aligned);
  EXPECT_EQ(comparison.first_expected, 0U);
  EXPECT_EQ(comparison.first_output, 0U);
}

// The deadline passed to the comparison already lies a second in the past. `matches` is false then
// even though the block fits, so a caller has to look at `out_of_time` before taking it for a
// mismatch.
TEST(CaseMatcher, AComparisonPastItsDeadlineStops) {
  std::vector<std::string_view> expected{"..."};
  // The block does fit: the "..." can take the first 99,000 lines and leave one for each of these
  // patterns.
  for (int i = 0; i < 1000; ++i) expected.push_back("[..]a[..]");
  std::string output;
  for (int j = 0; j < 100000; ++j) output += "a\n";
  const BlockComparison comparison =
      compare_block(block(expected), output_lines(output), kRedact,
                    MatchBudget::Clock::now() - std::chrono::seconds(1));
  EXPECT_TRUE(comparison.out_of_time);
  EXPECT_FALSE(comparison.matches);
  // Without a deadline the same block matches.
  EXPECT_TRUE(compare_block(block(expected), output_lines(output), kRedact).matches);
}

TEST(CaseMatcher, ReportsQuoteAtMost64KiBOfALine) {
  const std::string line(100000, 'x');
  // The two lines differ only in the "y" after byte 100,000, well past the cut, so the quoted part
  // alone doesn't show the difference.
  const BlockComparison comparison =
      compare_block(block({line}), output_lines(line + "y\n"), kRedact);
  EXPECT_FALSE(comparison.matches);
  // The notice gives the full length of the line, and it comes before the line feed, so the report
  // still reads as one line.
  EXPECT_EQ(comparison.expected_shown,
            std::string(65536, 'x') + " (cut after 65536 of 100000 bytes)\n");
  EXPECT_EQ(comparison.blessed.front(), line + "y");  // blessing writes it whole
}

// An output line, whether it lacks its line feed, and the expected line that blessing should write
// for it.
struct BlessRow {
  std::string_view output_line;
  bool no_eol;
  std::string_view blessed;
};

// Escapes appear only where the plain text would be read differently or can't be shown: "[x]"
// stays, "[..]" gets a backslash, and "..." gets a marker so it isn't taken for any lines. Once a
// line is marked (esc), its own backslashes are doubled. A final "(no-eol)" that is real text has
// its "(" written as \x28. Backslashes become "/" only within a redacted path, which ends at the
// space in "a b\c".
const BlessRow kBlessed[] = {
    {"plain text", false, "plain text"},
    {"", false, ""},
    {"last", true, "last (no-eol)"},
    {"C:\\T\\.tmpAb3xYz\\x", false, "[HOME]/x"},
    {"C:\\T\\.tmpAb3xYz\\a b\\c", false, "[HOME]/a b\\c"},
    {"C:/p/target/debug/zib.exe list", false, "[ZIB] list"},
    {"C:\\p\\tests", false, "[ROOT]/tests"},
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
    // The exact spelling is checked first, then the round trip: the written line must be readable
    // and match the output it came from.
    EXPECT_EQ(blessed, row.blessed);
    auto read = read_expected_line(blessed);
    // Has to stop the test, as the lines below dereference `read`.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(line_matches(*read, line, kRedact));
    // Matching alone wouldn't catch an output of "..." blessed without a marker, since that would
    // read back as any number of lines and fit as well.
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
  // In the shown texts a "(no-eol)" line appears without its marker and simply ends without a line
  // feed, as the output itself does.
  EXPECT_EQ(comparison.expected_shown, "first [..]\n...\ngone\nC:/T/.tmpAb3xYz fixed\nlast");
  EXPECT_EQ(comparison.blessed_shown,
            "first [..]\n...\ny\nC:/T/.tmpAb3xYz fixed\nnew in [ROOT]\nlast");
}

// The block's only line matches, so there is no expected line to blame for the extra "two"; the
// mismatch falls on the header's line, which block() sets to 10.
TEST(CaseMatcher, AnOutputLongerThanItsBlockPointsAtTheHeader) {
  const BlockComparison comparison =
      compare_block(block({"one"}), output_lines("one\ntwo\n"), kRedact);
  EXPECT_FALSE(comparison.matches);
  EXPECT_EQ(comparison.mismatch_line, 10U);
  EXPECT_EQ(comparison.blessed, (std::vector<std::string>{"one", "two"}));
}

// The patterns are kept, not replaced by the a, b and c they took, so blessing a case that passes
// leaves its text unchanged.
TEST(CaseMatcher, AMatchingBlockIsBlessedAsWritten) {
  const BlockComparison comparison =
      compare_block(block({"[..]", "..."}), output_lines("a\nb\nc\n"), kRedact);
  EXPECT_TRUE(comparison.matches);
  EXPECT_EQ(comparison.blessed, (std::vector<std::string>{"[..]", "..."}));
}

}  // namespace
}  // namespace gz::golden::case_files
