// Tests of shell and display quoting.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/quoting.hpp"

namespace gz {
namespace {

// Checks three ways of quoting against pairs of input and output: shell_quoted adds single quotes
// even to plain text, shell_word only where needed, and display_argument uses double quotes.
TEST(ShellQuoted, AlwaysQuotesAndEscapesSingleQuotes) {
  EXPECT_EQ(shell_quoted(""), "''");
  EXPECT_EQ(shell_quoted("plain"), "'plain'");
  EXPECT_EQ(shell_quoted("/o'brien/zib"), R"('/o'\''brien/zib')");
  EXPECT_EQ(shell_quoted("a b\n$x\\"), "'a b\n$x\\'");
}

// One rule for every command line the suite shows: the transcript's and the stopped processes'.
TEST(ShellWord, QuotesOnlyWhatTheShellWouldSplitOrExpand) {
  // Single quotes do until a control character appears; then the word takes the $'...' form, where
  // a tab becomes \x09 and an apostrophe \'. Bytes from 0x80 up pass unchanged in both forms, even
  // a lone 0xFF.
  const std::pair<std::string, std::string> cases[] = {
      {"setup", "setup"},
      {"/p/target/debug/zib", "/p/target/debug/zib"},
      {"--all", "--all"},
      {"a_b@c%d+e=f:g,h.i/j-k", "a_b@c%d+e=f:g,h.i/j-k"},
      {"", "''"},
      {"hello world", "'hello world'"},
      {"it's", R"('it'\''s')"},
      {"$HOME", "'$HOME'"},
      {"*", "'*'"},
      {"~", "'~'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
      {"\xFF", "'\xFF'"},
      {"a\tb", R"($'a\x09b')"},
      {"line\nbreak's \\ \x7F\x1B\xC3\xA9", R"($'line\x0abreak\'s \\ \x7f\x1b)"
                                            "\xC3\xA9'"},
      {std::string("nul\0", 4), R"($'nul\x00')"},
  };
  for (const auto& [text, word] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shell_word(text), word);
  }
}

TEST(DisplayArgument, QuotesEmptyOrSpacedOrQuotedArguments) {
  // Backslashes stay single in an unquoted path, but one in front of a quote is doubled: b\" is
  // shown as b\\\". Tabs and newlines stay raw between the quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"list", "list"},
      {R"(C:\p\zib.exe)", R"(C:\p\zib.exe)"},
      {"it's", "it's"},
      {"", R"("")"},
      {"hello world", R"("hello world")"},
      {"a\tb", "\"a\tb\""},
      {"a\nb", "\"a\nb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a "b\" c)", R"("a \"b\\\" c")"},
  };
  for (const auto& [argument, shown] : cases) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(display_argument(argument), shown);
  }
}

}  // namespace
}  // namespace gz
