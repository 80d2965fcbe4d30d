// Tests of the unified line diff.
#include <gtest/gtest.h>

#include <string>

#include "common/line_diff.hpp"

namespace gz {
namespace {

// Both ends are included and each line ends in a line feed, so joined ranges form one text.
std::string numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(UnifiedDiff, EqualTextsGiveNothing) {
  // Equal texts give not even the two header lines, so an empty result means no difference.
  EXPECT_EQ(unified_diff("", "", "a", "b"), "");
  EXPECT_EQ(unified_diff("x\ny\n", "x\ny\n", "a", "b"), "");
}

TEST(UnifiedDiff, OneChangedLineWithThreeLinesOfContext) {
  const std::string expected = numbered(1, 10);
  std::string actual = expected;
  actual.replace(actual.find("line 5"), 6, "LINE 5");
  EXPECT_EQ(unified_diff(expected, actual, "expected", "actual"),
            "--- expected\n"
            "+++ actual\n"
            "@@ -2,7 +2,7 @@\n"
            " line 2\n"
            " line 3\n"
            " line 4\n"
            "-line 5\n"
            "+LINE 5\n"
            " line 6\n"
            " line 7\n"
            " line 8\n");
}

TEST(UnifiedDiff, ChangesFarApartMakeTwoHunksAndNearOnesOne) {
  const std::string expected = numbered(1, 20);
  const std::string far = "line 1\nline 2\nnew\n" + numbered(3, 17) + numbered(19, 20);
  EXPECT_EQ(unified_diff(expected, far, "e", "a"),
            "--- e\n"
            "+++ a\n"
            "@@ -1,5 +1,6 @@\n"
            " line 1\n"
            " line 2\n"
            "+new\n"
            " line 3\n"
            " line 4\n"
            " line 5\n"
            "@@ -15,6 +16,5 @@\n"
            " line 15\n"
            " line 16\n"
            " line 17\n"
            "-line 18\n"
            " line 19\n"
            " line 20\n");
  // Four unchanged lines lie between the two changes. That is less than the three after one and
  // three before the other, so the contexts overlap and the hunks merge.
  const std::string near = numbered(1, 4) + numbered(6, 9) + "line 9b\n" + numbered(10, 12);
  EXPECT_EQ(unified_diff(numbered(1, 12), near, "e", "a"),
            "--- e\n"
            "+++ a\n"
            "@@ -2,11 +2,11 @@\n"
            " line 2\n"
            " line 3\n"
            " line 4\n"
            "-line 5\n"
            " line 6\n"
            " line 7\n"
            " line 8\n"
            " line 9\n"
            "+line 9b\n"
            " line 10\n"
            " line 11\n"
            " line 12\n");
}

TEST(UnifiedDiff, EmptySidesAndMissingLineBreaks) {
  // An empty side is written 0,0, and a count of 1 is left out, as in "-1" below. A missing final
  // line break alone makes the last line differ.
  EXPECT_EQ(unified_diff("", "a\nb\n", "e", "a"), "--- e\n+++ a\n@@ -0,0 +1,2 @@\n+a\n+b\n");
  EXPECT_EQ(unified_diff("a\n", "", "e", "a"), "--- e\n+++ a\n@@ -1 +0,0 @@\n-a\n");
  EXPECT_EQ(unified_diff("a\nb\n", "a\nb", "e", "a"),
            "--- e\n+++ a\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n");
}

TEST(UnifiedDiff, LinesAreShownVisibly) {
  // The first lines differ only in a carriage return, which would be invisible if it were not
  // written as \r.
  EXPECT_EQ(unified_diff("zib-a\r\nzib-b\n", "zib-a\nzib-\x1b[1mb\xff\n", "e", "a"),
            "--- e\n+++ a\n@@ -1,2 +1,2 @@\n-zib-a\\r\n-zib-b\n+zib-a\n+zib-\\x1b[1mb\\xff\n");
}

TEST(UnifiedDiff, PartsOfLongerTextsAreNumberedFromTheirFirstLines) {
  // The last three arguments are the context lines and the first line number of each side.
  EXPECT_EQ(unified_diff("a\nb\nc\n", "a\nB\nc\n", "e", "a", 1, 998, 40),
            "--- e\n+++ a\n@@ -998,3 +40,3 @@\n a\n-b\n+B\n c\n");
  // A side without lines names the line before it: 10 - 1 gives 9.
  EXPECT_EQ(unified_diff("", "x\n", "e", "a", 3, 10, 20), "--- e\n+++ a\n@@ -9,0 +20 @@\n+x\n");
}

TEST(UnifiedDiff, AStretchTooLongToCompareShowsAsRemovedThenAdded) {
  std::string expected;
  std::string actual;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  for (int i = 0; i < 3000; ++i) {
    const std::string number = std::to_string(i);
    expected += 'e';
    expected += number;
    expected += '\n';
    actual += 'a';
    actual += number;
    actual += '\n';
  }
  // This line equals the first expected one, so a full comparison would keep it as common. The
  // checks below want it removed at the start and added at the end.
  actual += "e0\n";
  const std::string diff = unified_diff(expected, actual, "e", "a");
  EXPECT_TRUE(diff.starts_with("--- e\n+++ a\n@@ -1,3000 +1,3001 @@\n-e0\n-e1\n"))
      << diff.substr(0, 80);
  // The last removal is followed directly by the first addition, so the two sides are not mixed.
  EXPECT_NE(diff.find("\n-e2999\n+a0\n+a1\n"), std::string::npos);
  EXPECT_TRUE(diff.ends_with("\n+a2999\n+e0\n"));
}

}  // namespace
}  // namespace gz
