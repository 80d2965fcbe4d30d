// Tests of Windows command-line quoting and of the Microsoft C runtime's splitting rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_command_line.hpp"

namespace gz::platform {
namespace {

// Checks the quoting of single arguments and the splitting of whole lines against fixed strings,
// then joins the two in a round trip: a line built from a program and its arguments must split
// into the same list. It is all string work, and no process is started.
struct QuoteCase {
  std::string argument;
  std::string quoted;
};

TEST(WindowsCommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrStrip) {
  const std::vector<QuoteCase> cases = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"vertical\vtab", "\"vertical\vtab\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(no\space\needed\)", R"(no\space\needed\)"},
      {R"(C:\with space\)", R"("C:\with space\\")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(\\server\share\x y)", R"("\\server\share\x y")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(quote_argument(c.argument), c.quoted);
  }
}

TEST(WindowsCommandLine, BuildThenSplitGivesEveryArgumentBack) {
  const std::vector<std::string> args = {
      "",
      "two words",
      "\ttab first",
      R"(embedded "quotes" here)",
      R"(")",
      R"(trailing\)",
      R"(trailing with space\\)",
      R"(C:\Program Files\x\)",
      R"(\\server\share\folder with space)",
      R"(a\\\"b)",
      "grüße ☃",
      "echo 'hello world' | 'Z:/p/target/debug/zib.exe' deliver recvr senderid",
      "",
  };
  const auto line = build_command_line(R"(C:\Program Files\probe.exe)", args);
  // The split gives the program as its first word. The empty arguments at both ends must survive
  // too.
  std::vector<std::string> expected = {R"(C:\Program Files\probe.exe)"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(split_command_line(line), expected);
}

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

TEST(WindowsCommandLine, SplitsByTheRuntimesRules) {
  // The program name keeps its backslashes; the other words follow the 2008 runtime's rules.
  const std::vector<SplitCase> cases = {
      {R"("C:\a b\p.exe" x)", {R"(C:\a b\p.exe)", "x"}},
      {R"(C:\p\ x)", {R"(C:\p\)", "x"}},
      {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
      {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
      {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
      {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
      {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
      {"p  \t spaced\t\tout  ", {"p", "spaced", "out"}},
      {R"(p "" "")", {"p", "", ""}},
      {R"(p "unclosed)", {"p", "unclosed"}},
      {"p", {"p"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_command_line(c.line), c.words);
  }
}

}  // namespace
}  // namespace gz::platform
