// Tests of reading case files: every construct, and every error with its line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_parser.hpp"
#include "tests/case_files/case_syntax.hpp"

namespace gz::golden::case_files {
namespace {

using namespace std::string_view_literals;

// Parses text that a test takes to be valid. A failed parse is recorded together with the parser's
// message, and the caller still gets a CaseFile to look at.
CaseFile parsed(std::string_view text) {
  auto file = parse_case_file(text);
  // EXPECT rather than ASSERT: a fatal assertion leaves with a plain return, which a function that
  // returns a value cannot compile.
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().message);
  // The value is moved out because `file` is a local about to end; on failure an empty CaseFile
  // stands in for it.
  return file ? std::move(*file) : CaseFile{};
}

// One step uses every kind of block, and a second step holds what the first cannot, `exit any`.
TEST(CaseParser, ReadsEveryConstructOfAStep) {
  // The number at the right of each row is that row's line in the case file. The assertions on
  // line, exit_line and last_line quote these numbers, so a row put in or taken out shifts all the
  // ones after it. Each row must keep its own \n, since the compiler joins the literals into one
  // string.
  const CaseFile file = parsed(
      "Prose for the reader.\n"                   // 1
      "  %env FAKE=a=b\n"                         // 2
      "  %env-remove LANG\n"                      // 3
      "  %timeout 2.5\n"                          // 4
      "  %ignore waits for zib 2\n"               // 5
      "  %binary\n"                               // 6
      "\n"                                        // 7
      "  $ zib deliver 'a b' \"c\\\"d\" e\\ f\n"  // 8
      "  < hello\n"                               // 9
      "  <\n"                                     // 10
      "  stdout:\n"                               // 11
      "    one [..] [HOME]/x[EXE]\n"              // 12
      "    ...\n"                                 // 13
      "    \n"                                    // 14
      "    tab\\there\\x1b\\\\ \\[..] (esc)\n"    // 15
      "    last (no-eol)\n"                       // 16
      "  stderr:\n"                               // 17
      "  stdout has:\n"                           // 18
      "    [..] literal\n"                        // 19
      "  stderr lacks:\n"                         // 20
      "    bell\\x07 (esc)\n"                     // 21
      "  home has:\n"                             // 22
      "    .qmr/zibery/one/ready\n"               // 23
      "  home lacks:\n"                           // 24
      "    .qmr/x\n"                              // 25
      "  exit -3\n"                               // 26
      "more prose\n"                              // 27
      "  $ zib list\n"                            // 28
      "  exit any\n");                            // 29
  ASSERT_EQ(file.env.size(), 1U);
  // The first = parts name from value; a later one belongs to the value, so FAKE=a=b gives FAKE
  // and a=b.
  EXPECT_EQ(file.env[0], (std::pair<std::string, std::string>{"FAKE", "a=b"}));
  EXPECT_EQ(file.env_removed, std::vector<std::string>{"LANG"});
  // Seconds may have a fraction and are kept as milliseconds: 2.5 becomes 2500.
  EXPECT_EQ(file.timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(file.ignore_reason, "waits for zib 2");
  EXPECT_TRUE(file.binary);
  ASSERT_EQ(file.steps.size(), 2U);
  const Step& step = file.steps[0];
  // Line numbers count from 1 over the whole file, prose and blank lines included, and a step's
  // line is that of its $ line.
  EXPECT_EQ(step.line, 8U);
  EXPECT_EQ(step.args, (std::vector<std::string>{"deliver", "a b", "c\"d", "e f"}));
  // Each < line adds its text and a line feed, so a < with nothing after it adds an empty line:
  // "hello\n" and then "\n".
  EXPECT_EQ(step.input, "hello\n\n");
  EXPECT_EQ(step.exit_code, -3);
  EXPECT_EQ(step.exit_line, 26U);
  EXPECT_EQ(step.last_line, 26U);
  const WholeOutput* stdout_block = step.whole_block(Subject::Stdout);
  // Fatal, because the checks below read through this pointer.
  ASSERT_TRUE(stdout_block);
  EXPECT_EQ(stdout_block->line, 11U);
  const auto& lines = stdout_block->lines;
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0].line, 12U);
  // A line is cut at its redactions and wildcards. Text between them becomes a Text piece, even a
  // single space, while the other kinds carry no text. The / after [HOME] is a Separator of its
  // own and not part of "x".
  EXPECT_EQ(lines[0].pieces, (std::vector<Piece>{{PieceKind::Text, "one "},
                                                 {PieceKind::AnyText, ""},
                                                 {PieceKind::Text, " "},
                                                 {PieceKind::Home, ""},
                                                 {PieceKind::Separator, ""},
                                                 {PieceKind::Text, "x"},
                                                 {PieceKind::Exe, ""}}));
  EXPECT_TRUE(lines[1].any_lines);
  // Four spaces and nothing else stand for one empty output line. It has no pieces, and any_lines
  // must stay false, or it would be taken for the ... line above it.
  EXPECT_TRUE(lines[2].pieces.empty());
  EXPECT_FALSE(lines[2].any_lines);
  EXPECT_EQ(lines[3].pieces, (std::vector<Piece>{{PieceKind::Text, "tab\there\x1b\\ [..]"}}));
  // shown holds the decoded text, without the (esc) suffix.
  EXPECT_EQ(lines[3].shown, "tab\there\x1b\\ [..]");
  // The suffix sets the flag and is cut from the text along with the space before it, which leaves
  // "last".
  EXPECT_TRUE(lines[4].no_eol);
  EXPECT_EQ(lines[4].pieces, (std::vector<Piece>{{PieceKind::Text, "last"}}));
  const WholeOutput* stderr_block = step.whole_block(Subject::Stderr);
  ASSERT_TRUE(stderr_block);
  // A heading with nothing below it is still a block: "stderr:" alone is kept as a whole output of
  // no lines, which is not the same as having no stderr block.
  EXPECT_TRUE(stderr_block->lines.empty());
  // listed picks the texts of one subject under one check, so the "stdout:" block of the same step
  // does not show up here.
  const auto stdout_has = step.listed(Subject::Stdout, Check::Has);
  ASSERT_EQ(stdout_has.size(), 1U);
  EXPECT_EQ(stdout_has[0].text, "[..] literal");  // has: lines are plain text
  const auto stderr_lacks = step.listed(Subject::Stderr, Check::Lacks);
  ASSERT_EQ(stderr_lacks.size(), 1U);
  // Escapes work in has: and lacks: lines too, although wildcards do not.
  EXPECT_EQ(stderr_lacks[0].text, "bell\x07");
  // For paths in the home, "has" is filed under Check::Exists, not Check::Has, which is for text
  // within an output or file.
  EXPECT_EQ(step.listed(Subject::HomePath, Check::Exists)[0].text, ".qmr/zibery/one/ready");
  EXPECT_EQ(step.listed(Subject::HomePath, Check::Lacks)[0].text, ".qmr/x");
  // "exit any" leaves exit_code empty but still sets exit_line, so a step that accepts any code
  // can be told from one with no exit line.
  EXPECT_FALSE(file.steps[1].exit_code.has_value());
  EXPECT_EQ(file.steps[1].exit_line, 29U);
  EXPECT_EQ(file.lines.size(), 29U);
}

TEST(CaseParser, ReadsTheHomeItsPutsChecksAndEndings) {
  // Two puts stand before the first step and one between the steps, so that before_step is seen
  // with two values. As above, the numbers at the right are the lines that the assertions quote.
  const CaseFile file = parsed(
      "  %cwd work/dir/\n"                    // 1
      "  home put .qmr/zibery/old/ready:\n"   // 2
      "    pid 1\n"                           // 3
      "    tab\\there\\x00 (no-eol) (esc)\n"  // 4
      "  home put empty/\n"                   // 5
      "  $ zib setup one\n"                   // 6
      "  home has:\n"                         // 7
      "    .qmr/\n"                           // 8
      "  home lacks:\n"                       // 9
      "    gone/\n"                           // 10
      "  home file .qmr/a b:\n"               // 11
      "    [HOME]/x\n"                        // 12
      "    ...\n"                             // 13
      "  home file log has:\n"                // 14
      "    [..] literal\n"                    // 15
      "  home file log lacks:\n"              // 16
      "    \\x07 (esc)\n"                     // 17
      "  killed SIGSEGV\n"                    // 18
      "  home put x:\n"                       // 19
      "  $ zib list\n"                        // 20
      "  exit any\n");                        // 21
  // The trailing slash of the folder is dropped: work/dir/ is kept as work/dir.
  EXPECT_EQ(file.cwd, "work/dir");
  ASSERT_EQ(file.puts.size(), 3U);
  EXPECT_EQ(file.puts[0].line, 2U);
  EXPECT_EQ(file.puts[0].path, ".qmr/zibery/old/ready");
  // The last character of the put decides: a colon makes a file with its lines below, a slash
  // makes a folder.
  EXPECT_FALSE(file.puts[0].folder);
  // The first line ends with a line feed and the second, being (no-eol), does not. Both suffixes
  // apply when (esc) comes last. The sv literal is needed for the NUL at the end, where a plain C
  // string would stop.
  EXPECT_EQ(file.puts[0].content, "pid 1\ntab\there\0"sv);
  // before_step is the index of the step the put comes ahead of: 0 for the two at the top, 1 for
  // the put written after the first step.
  EXPECT_EQ(file.puts[0].before_step, 0U);
  EXPECT_EQ(file.puts[1].path, "empty");
  EXPECT_TRUE(file.puts[1].folder);
  EXPECT_EQ(file.puts[2].path, "x");
  // A file put with no lines below it is an empty file, not an error.
  EXPECT_EQ(file.puts[2].content, "");
  EXPECT_EQ(file.puts[2].before_step, 1U);
  ASSERT_EQ(file.steps.size(), 2U);
  const Step& step = file.steps[0];
  const auto home_has = step.listed(Subject::HomePath, Check::Exists);
  // The slash that marks a folder goes into the flag and out of the text, in has: and lacks:
  // alike.
  EXPECT_EQ(home_has[0].text, ".qmr");
  EXPECT_TRUE(home_has[0].folder);
  const auto home_lacks = step.listed(Subject::HomePath, Check::Lacks);
  EXPECT_EQ(home_lacks[0].text, "gone");
  EXPECT_TRUE(home_lacks[0].folder);
  // of gives all entries of a subject in the order they were written, whatever their check, here
  // Whole, Has and Lacks.
  const auto home_files = step.of(Subject::HomeFile);
  ASSERT_EQ(home_files.size(), 3U);
  // A path may hold spaces. The heading is read from its end, where ":" or " has:" or " lacks:"
  // tells which check it is.
  EXPECT_EQ(home_files[0]->path, ".qmr/a b");
  EXPECT_EQ(home_files[0]->kind->check, Check::Whole);
  EXPECT_EQ(home_files[0]->block.line, 11U);
  ASSERT_EQ(home_files[0]->block.lines.size(), 2U);
  // A whole file is compared by the same line patterns as an output: redactions, separators and
  // ... all work in it.
  EXPECT_EQ(home_files[0]->block.lines[0].pieces,
            (std::vector<Piece>{
                {PieceKind::Home, ""}, {PieceKind::Separator, ""}, {PieceKind::Text, "x"}}));
  EXPECT_TRUE(home_files[0]->block.lines[1].any_lines);
  EXPECT_EQ(home_files[1]->kind->check, Check::Has);
  // Under has: the wildcard is plain text for a file, just as it is for an output.
  EXPECT_EQ(home_files[1]->texts[0].text, "[..] literal");
  EXPECT_EQ(home_files[2]->kind->check, Check::Lacks);
  EXPECT_EQ(home_files[2]->texts[0].text, "\x07");
  // A killed line takes the place of the exit line. It fills exit_line, leaves exit_code empty and
  // makes the step no longer bare; since "exit any" leaves exit_code empty as well, killed is what
  // tells the two apart.
  EXPECT_EQ(step.killed, "SIGSEGV");
  EXPECT_FALSE(step.exit_code.has_value());
  EXPECT_EQ(step.exit_line, 18U);
  EXPECT_FALSE(step.bare());
  EXPECT_FALSE(file.steps[1].killed.has_value());
}

// A slash counts as a separator when it lies in a path that began with a redaction, up to the next
// space; other slashes are plain text.
TEST(CaseParser, ASlashInThePathAfterARedactionIsASeparator) {
  using K = PieceKind;
  struct Row {
    std::string_view written;
    std::vector<Piece> pieces;
  };
  // In the first row the / of a/b comes before the redaction and that of e/f after a space, so
  // both stay text, while the two in /c/d are separators. [EXE] continues a path, but [..] ends
  // it, so the / after [HOME][..] is text. An escaped backslash stays text and does not end the
  // path: the / after \x is still a separator.
  const Row rows[] = {
      {"a/b [HOME]/c/d e/f",
       {{K::Text, "a/b "},
        {K::Home, ""},
        {K::Separator, ""},
        {K::Text, "c"},
        {K::Separator, ""},
        {K::Text, "d e/f"}}},
      {"'[ROOT]/x' /y", {{K::Text, "'"}, {K::Root, ""}, {K::Separator, ""}, {K::Text, "x' /y"}}},
      {"[ZIB][EXE]/z", {{K::Zib, ""}, {K::Exe, ""}, {K::Separator, ""}, {K::Text, "z"}}},
      {"[HOME][..]/z", {{K::Home, ""}, {K::AnyText, ""}, {K::Text, "/z"}}},
      {"[HOME]\\\\x/y (esc)",
       {{K::Home, ""}, {K::Text, "\\x"}, {K::Separator, ""}, {K::Text, "y"}}},
  };
  for (const Row& row : rows) {
    // Names the row in a failure's output, which otherwise gives just the place in the loop.
    SCOPED_TRACE(row.written);
    // Takes the line as it stands below a heading, without the four spaces of indent.
    const auto line = read_expected_line(row.written);
    ASSERT_TRUE(line.has_value()) << line.error();
    EXPECT_EQ(line->pieces, row.pieces);
  }
}

TEST(CaseParser, LiteralDotsAndSuffixesNeedTheEscapedForm) {
  // (esc) switches off the special reading of a line that is exactly "...", and \x28 is an opening
  // parenthesis, so "(no-eol)" can be written as text. The third line is not exactly "..." either:
  // its suffix makes it a line of three dots with no line feed.
  const CaseFile file = parsed(
      "  $ zib list\n"
      "  stdout:\n"
      "    ... (esc)\n"
      "    a \\x28no-eol) (esc)\n"
      "    ... (no-eol)\n"
      "  exit 0\n");
  const auto& lines = file.steps[0].whole_block(Subject::Stdout)->lines;
  EXPECT_FALSE(lines[0].any_lines);
  EXPECT_EQ(lines[0].shown, "...");
  EXPECT_FALSE(lines[1].no_eol);
  EXPECT_EQ(lines[1].shown, "a (no-eol)");
  EXPECT_FALSE(lines[2].any_lines);
  EXPECT_TRUE(lines[2].no_eol);
}

TEST(CaseParser, AStepWithItsCommandAloneWaitsForBlessing) {
  // Standard input is part of what a step is given, not of what it is expected to do, so a < line
  // leaves the step bare, though it does move last_line to 4.
  const CaseFile file = parsed("  $ zib list\n\n  $ zib stop --all\n  < x\n");
  ASSERT_EQ(file.steps.size(), 2U);
  EXPECT_TRUE(file.steps[0].bare());
  EXPECT_TRUE(file.steps[1].bare());
  EXPECT_EQ(file.steps[1].last_line, 4U);
  EXPECT_FALSE(file.ends_with_line_feed && file.lines.size() != 4U);
}

TEST(CaseParser, CarriageReturnsOfACheckoutAreNotPartOfTheLines) {
  // One \r just before the line feed is dropped. A second one is not, and is refused as a control
  // byte, as a row of kErrors checks.
  const CaseFile file = parsed("  $ zib list\r\n  stdout:\r\n    one\r\n  exit 0\r\n");
  EXPECT_EQ(file.steps[0].whole_block(Subject::Stdout)->lines[0].shown, "one");
  EXPECT_EQ(file.steps[0].exit_code, 0);
}

// The text and messages are views of string literals, which live as long as the program, so the
// table needs no copies.
struct ErrorCase {
  std::string_view text;
  // Counted from 1. For a block or line that comes twice, this is the second one, and the message
  // gives the line of the first.
  std::size_t line;
  std::string_view message;
};

const ErrorCase kErrors[] = {
    {"prose only\n", 1, "the case has no step (a line \"  $ zib ARGS\")"},
    {"", 1, "the case has no step (a line \"  $ zib ARGS\")"},
    {"  exit 0\n", 1, "\"exit 0\" before the first step (\"  $ zib ARGS\")"},
    {"  $ ls\n  exit 0\n", 1, "a step runs the tool: \"  $ zib ARGS\""},
    {"  $\n", 1, "a step runs the tool: \"  $ zib ARGS\""},
    {"  $ zib 'list\n", 1, "a ' that is not closed"},
    {"  $ zib \"list\n", 1, "a \" that is not closed"},
    {"  $ zib list\\\n", 1, "a backslash ends the command"},
    {"  $ zib list | cat\n", 1,
     "no shell runs the step: quote '|' (standard input is written as \"  < TEXT\" lines, a "
     "variable as \"  %env NAME=VALUE\")"},
    {"  $ zib setup $ID\n", 1,
     "no shell runs the step: quote '$' (standard input is written as \"  < TEXT\" lines, a "
     "variable as \"  %env NAME=VALUE\")"},
    {"  $ zib setup \"$ID\"\n", 1,
     "no shell runs the step: write \\$ for a literal $ (standard input is written as \"  < TEXT\" "
     "lines, a variable as \"  %env NAME=VALUE\")"},
    {"  $ zib list # all\n", 1, "# starts a shell comment: quote it"},
    {"  $ zib list\n  stdout:\n  exit 0\n  exit 1\n", 4,
     "a second exit line in the step (the first is line 3)"},
    {"  $ zib list\n  exit 0x1\n", 2, "exit takes a signed decimal number or \"any\", not '0x1'"},
    {"  $ zib list\n  exit  1\n", 2, "exit takes a signed decimal number or \"any\", not ' 1'"},
    {"  $ zib list\n  exit 2147483648\n", 2,
     "exit takes a signed decimal number or \"any\", not '2147483648'"},
    {"  $ zib list\n  exited 0\n", 2, "unknown line \"exited 0\""},
    {"  $ zib list\n  stdout\n", 2, "unknown line \"stdout\""},
    {"  $ zib list\n  stdout:\n  stdout:\n  exit 0\n", 3,
     "a second \"stdout:\" in the step (the first is line 2)"},
    {"  $ zib list\n  stdout:\n    a (no-eol)\n    b\n  exit 0\n", 4,
     "a line after the (no-eol) line, which ends the output"},
    {"  $ zib list\n  stdout:\n    a\\q (esc)\n  exit 0\n", 3,
     "unknown escape \\q (known: \\\\ \\t \\r \\xHH \\[)"},
    {"  $ zib list\n  stdout:\n    a\\x4 (esc)\n  exit 0\n", 3, "\\x takes two hex digits"},
    {"  $ zib list\n  stderr has:\n    a\\ (esc)\n  exit 0\n", 3, "a backslash ends the line"},
    {"  $ zib list\n  stderr has:\n     (esc)\n  exit 0\n", 3,
     "an empty text, which every output has"},
    {"  $ zib list\n  home has:\n    /etc/passwd\n  exit 0\n", 3,
     "home path '/etc/passwd' must be relative to the home, with forward slashes"},
    {"  $ zib list\n  home has:\n    .qmr\\x\n  exit 0\n", 3,
     "home path '.qmr\\x' must be relative to the home, with forward slashes"},
    {"  $ zib list\n  home lacks:\n    a/../../b\n  exit 0\n", 3,
     "home path 'a/../../b' has an empty, . or .. piece"},
    {"  $ zib list\n    one\n", 2,
     "an indented line that belongs to no block (stdout:, has:, ...)"},
    {"  $ zib list\n   one\n", 2, "indented three spaces: blocks take four"},
    {"  $ zib list\n  exit 0\n  %binary\n", 3,
     "\"%binary\" after a step: settings go before the first one"},
    {"  %only macos\n  $ zib list\n", 1, "%only takes linux or windows, not 'macos'"},
    {"  %only linux\n  %only linux\n  $ zib list\n", 2, "a second %only"},
    {"  $ zib deliver\n  < a (no-eol)\n  < b\n", 3,
     "a \"<\" line after the (no-eol) one, which ends the input"},
    {"  $ A=1 ls\n", 1, "a step runs the tool: \"  $ zib ARGS\""},
    {"  %env A\n", 1, "%env takes NAME=VALUE"},
    {"  %env A-B=1\n", 1, "bad variable name 'A-B'"},
    {"  %env A=1\n  %env A=2\n", 2, "%env A set twice"},
    {"  %timeout 0\n", 1, "%timeout takes a positive number of seconds, not '0'"},
    {"  %timeout 1\n  %timeout 2\n", 2, "a second %timeout"},
    {"  %ignore\n", 1, "%ignore takes a reason"},
    {"  %binary yes\n", 1, "%binary takes nothing"},
    {"  $ zib list\n  killed\n", 2, "killed takes the name of a signal, such as SIGSEGV, not ''"},
    {"  $ zib list\n  killed 11\n", 2,
     "killed takes the name of a signal, such as SIGSEGV, not '11'"},
    {"  $ zib list\n  killed SIGSEGV \n", 2,
     "killed takes the name of a signal, such as SIGSEGV, not 'SIGSEGV '"},
    {"  $ zib list\n  exit 0\n  killed SIGSEGV\n", 3,
     "a second exit line in the step (the first is line 2)"},
    {"  $ zib list\n  killedSIGSEGV\n", 2, "unknown line \"killedSIGSEGV\""},
    {"  home put a\n  $ zib list\n", 1,
     "home put takes PATH: (a file, its lines below) or PATH/ (a folder), not 'a'"},
    {"  home put ../a:\n  $ zib list\n", 1, "home path '../a' has an empty, . or .. piece"},
    {"  home put /tmp/a:\n  $ zib list\n", 1,
     "home path '/tmp/a' must be relative to the home, with forward slashes"},
    {"  home put a:\n    x (no-eol)\n    y\n  $ zib list\n", 3,
     "a line after the (no-eol) line, which ends the file"},
    {"  home put a:\n    \\q (esc)\n  $ zib list\n", 2,
     "unknown escape \\q (known: \\\\ \\t \\r \\xHH \\[)"},
    {"  $ zib list\n  exit 0\n  home put a/\n", 3,
     "a home put after the last step, where nothing runs after it"},
    {"  $ zib list\n  home put a/\n  exit 0\n  $ zib list\n", 3,
     "\"exit 0\" after a home put (line 2): a put acts between steps, so the step's lines go "
     "above it"},
    {"  $ zib list\n  home file a\n  exit 0\n", 2,
     "home file takes PATH:, PATH has: or PATH lacks:, not 'a'"},
    {"  $ zib list\n  home file ../a:\n  exit 0\n", 2,
     "home path '../a' has an empty, . or .. piece"},
    {"  $ zib list\n  home file  has:\n  exit 0\n", 2, "a home path is empty"},
    {"  $ zib list\n  home file C:/a has:\n  exit 0\n", 2,
     "home path 'C:/a' must be relative to the home, with forward slashes"},
    {"  $ zib list\n  home file a has:\n     (esc)\n  exit 0\n", 3,
     "an empty text, which every output has"},
    {"  $ zib list\n  home file a:\n    x (no-eol)\n    y\n  exit 0\n", 4,
     "a line after the (no-eol) line, which ends the output"},
    {"  $ zib list\n  home has:\n    a//\n  exit 0\n", 3,
     "home path 'a/' has an empty, . or .. piece"},
    {"  $ zib list\n  home put a\rb/\n  $ zib list\n", 2,
     "a control byte (\\r) in the line: a home path cannot hold one"},
    {"  %cwd /x\n  $ zib list\n", 1,
     "home path '/x' must be relative to the home, with forward slashes"},
    {"  %cwd a/../..\n  $ zib list\n", 1, "home path 'a/../..' has an empty, . or .. piece"},
    {"  %cwd a\n  %cwd b\n  $ zib list\n", 2, "a second %cwd"},
    {"  %bin\n", 1,
     "unknown setting %bin (known: %env, %env-remove, %timeout, %ignore, %binary, %cwd, %only)"},
    // A control byte is refused wherever it would run or be compared unseen.
    {"  $ zib setup ok\0!!\n  exit 0\n"sv, 1,
     "a control byte (\\x00) in the line: a step's words cannot hold one"},
    {"  $ zib list\r  exit 0\r", 1,
     "a control byte (\\r) in the line: a step's words cannot hold one"},
    {"  $ zib list\r\n  exit 0\r\r\n", 2, "a control byte (\\r) in the line"},
    {"  %env A=x\x1by\n  $ zib list\n", 1,
     "a control byte (\\x1b) in the line: a variable's value cannot hold one"},
    {"  %ignore later\x7f\n  $ zib list\n", 1, "a control byte (\\x7f) in the line"},
    {"  $ zib list\n  home has:\n    a\rb\n  exit 0\n", 3,
     "a control byte (\\r) in the line: a home path cannot hold one"},
    {"  $ zib list\n  stdout:\n    a\x07\n  exit 0\n", 3,
     "a control byte (\\x07) in the line: write it as an escape, in a line that ends with \" "
     "(esc)\""},
    {"  $ zib list\n  stderr lacks:\n    \x1b[0m\n  exit 0\n", 3,
     "a control byte (\\x1b) in the line: write it as an escape, in a line that ends with \" "
     "(esc)\""},
    {"  $ zib list\n  < a\x01\n", 2,
     "a control byte (\\x01) in the line: write it as an escape, in a line that ends with \" "
     "(esc)\""},
    // A line that would read as prose, or check nothing, is named.
    {"  $ zib list\n\tstdout:\n  exit 0\n", 2, "a tab: indent with spaces"},
    {"  $ zib list\n  \tstderr has:\n    READY\n  exit 0\n", 2, "a tab: indent with spaces"},
    {"  $ zib list\n  stderr has:\n\tREADY\n  exit 0\n", 3, "a tab: indent with spaces"},
    {"\t$ zib list\n  exit 0\n", 1, "a tab: indent with spaces"},
    {"\xEF\xBB\xBF  $ zib list\n  exit 0\n", 1,
     "a byte order mark: save the file as UTF-8 without one"},
    {"  $ zib list\n  stdout has:\n  exit 0\n", 2,
     "an empty \"stdout has:\": it checks nothing; write what it takes below it, indented four "
     "spaces"},
    {"  $ zib list\n  home file a lacks:\n  exit 0\n", 2,
     "an empty \"home file PATH has:/lacks:\": it checks nothing; write what it takes below it, "
     "indented four spaces"},
    {"  $ zib list\n  exit 0\n  home lacks:\n", 3,
     "an empty \"home lacks:\": it checks nothing; write what it takes below it, indented four "
     "spaces"},
    {"  $ zib list\n  stderr lacks:\n\n  exit 0\n", 2,
     "an empty \"stderr lacks:\": it checks nothing; write what it takes below it, indented four "
     "spaces"},
    {"  $ zib list\n  stdout:\n    a\n\n    b\n  exit 0\n", 4,
     "an empty line ends a block: an empty output line is written \"     (esc)\" (the empty "
     "text, with escapes)"},
    {"  %env A=1\n  %env-remove A\n  $ zib list\n", 2,
     "%env A and %env-remove A: a variable is set or removed, not both"},
    {"  %env-remove A\n  %env A=1\n  $ zib list\n", 2,
     "%env A and %env-remove A: a variable is set or removed, not both"},
    // What an error quotes shows every byte, and at most 64 KiB of a line.
    {"  $ zib list\n  exit \xff\n", 2,
     "exit takes a signed decimal number or \"any\", not '\\xff'"},
    {"  %bin\xc2\x85\n", 1,
     "unknown setting %bin\\xc2\\x85 (known: %env, %env-remove, %timeout, %ignore, %binary, "
     "%cwd, %only)"},
    {"  $ zib list\n  stdout:\n    a\\\xff (esc)\n  exit 0\n", 3,
     "unknown escape \\\\xff (known: \\\\ \\t \\r \\xHH \\[)"},
};

TEST(CaseParser, AnErrorQuotesAtMost64KiBOfALine) {
  // The unknown line is 100000 bytes after its two spaces of indent, well over the 65536 (64 *
  // 1024) that are quoted.
  const std::string text = "  $ zib list\n  " + std::string(100000, 'x') + "\n";
  const auto file = parse_case_file(text);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().line, 2U);
  // The count in the message is 100000, so it leaves out the indent. The note of the cut stands
  // inside the closing quote.
  EXPECT_EQ(file.error().message,
            "unknown line \"" + std::string(65536, 'x') + " (cut after 65536 of 100000 bytes)\"");
}

TEST(CaseParser, ControlBytesReachAStepOnlyThroughEscapes) {
  // The doubled backslashes put the four characters \x00 into the case file, not a NUL. The tabs
  // in the first two rows are real ones, the control byte that values and command lines may hold
  // directly.
  const CaseFile file = parsed(
      "  %env TABBED=a\tb\n"
      "  $ zib deliver\tone\n"
      "  < a\\x00b\\r (esc)\n"
      "  < plain \\x00\n"
      "  stdout has:\n"
      "    \\x00 (esc)\n"
      "  exit 0\n");
  EXPECT_EQ(file.env[0].second, "a\tb");
  // A tab between words parts them as a space does.
  EXPECT_EQ(file.steps[0].args, (std::vector<std::string>{"deliver", "one"}));
  // The same \x00 is one NUL byte on the line with (esc) and four plain characters on the line
  // without it. The sv suffix keeps the comparison from ending at the NUL.
  EXPECT_EQ(file.steps[0].input, "a\0b\r\nplain \\x00\n"sv);
  // Built by count, since a string made from the literal "\0" would be empty.
  EXPECT_EQ(file.steps[0].listed(Subject::Stdout, Check::Has)[0].text, std::string(1, '\0'));
}

TEST(CaseParser, EachErrorNamesItsLine) {
  // Many rows break more than one rule: "%env A" alone also has no step. parse_case_file returns a
  // single error, and the row expects the one about the bad line.
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.text);
    const auto file = parse_case_file(c.text);
    // Fatal, since there is no error to read when the text parses; it ends the whole test, so the
    // rows after that one are not tried.
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().line, c.line);
    EXPECT_EQ(file.error().message, c.message);
  }
}

// One reading names every mistake of the file, each once, and reads the lines after one as if it
// were not there.
TEST(CaseParser, EveryErrorOfAFileAtOnce) {
  const auto file = read_case_file(
      "  %env A=1\n"          // 1
      "  %bogus\n"            // 2
      "  $ zib list | cat\n"  // 3
      "  stdout:\n"           // 4
      "    one\n"             // 5
      "  exit 0\n"            // 6
      "  $ zib list\n"        // 7
      "  stdot:\n"            // 8
      "    ignored\n"         // 9
      "\tstderr has:\n"       // 10
      "    also ignored\n"    // 11
      "  home has:\n"         // 12
      "  exit zero\n"         // 13
      "  $ zib list\n"        // 14
      "  stdout has:\n"       // 15
      "    x\n");             // 16: no exit line
  ASSERT_FALSE(file.has_value());
  const std::vector<CaseError> expected{
      {2,
       "unknown setting %bogus (known: %env, %env-remove, %timeout, %ignore, %binary, %cwd, "
       "%only)"},
      {3,
       "no shell runs the step: quote '|' (standard input is written as \"  < TEXT\" lines, a "
       "variable as \"  %env NAME=VALUE\")"},
      {8, "unknown line \"stdot:\""},
      {10, "a tab: indent with spaces"},
      {12,
       "an empty \"home has:\": it checks nothing; write what it takes below it, indented four "
       "spaces"},
      {13, "exit takes a signed decimal number or \"any\", not 'zero'"},
  };
  EXPECT_EQ(file.error(), expected);
}

// Lines that hold a tab after their indent, or a four-space empty output line, read as before.
TEST(CaseParser, TabsInsideTextAndTheOldEmptyLineStillRead) {
  // A tab is refused as indent, not as text: after the four spaces it is part of the output line,
  // and a line of just a tab is blank. The last output line is the indent and then " (esc)", which
  // leaves an empty text.
  const CaseFile file = parsed(
      "\t\n"
      "  $ zib list\n"
      "  stdout:\n"
      "    \tindented output\n"
      "    \n"
      "     (esc)\n"
      "  exit 0\n");
  ASSERT_EQ(file.steps[0].whole_block(Subject::Stdout)->lines.size(), 3U);
  EXPECT_EQ(file.steps[0].whole_block(Subject::Stdout)->lines[0].shown, "\tindented output");
  EXPECT_EQ(file.steps[0].whole_block(Subject::Stdout)->lines[1].shown, "");
  EXPECT_EQ(file.steps[0].whole_block(Subject::Stdout)->lines[2].shown, "");
}

// The settings of the suite's own variables, a step's variables and an input without its last
// line feed.
TEST(CaseParser, ReadsSettingsOfTheSuitesVariablesAndOfOneStep) {
  // The $ line puts NAME=VALUE words on both sides of the tool's name, to show that their place
  // decides what they are.
  const CaseFile file = parsed(
      "  %env HOME=[HOME]/elsewhere\n"
      "  %env-remove QMR_HOME\n"
      "  %only windows\n"
      "  $ A=1 B='x y' zib deliver C=2\n"
      "  < one\n"
      "  < two (no-eol)\n"
      "  exit 0\n");
  // The value keeps [HOME] as written; parsing does not replace it, expanded_value does.
  EXPECT_EQ(file.env[0], (std::pair<std::string, std::string>{"HOME", "[HOME]/elsewhere"}));
  EXPECT_EQ(file.env_removed, std::vector<std::string>{"QMR_HOME"});
  EXPECT_EQ(file.only, "windows");
  const Step& step = file.steps[0];
  // Words before zib are variables of this step alone, with quotes resolved in the value. C=2
  // comes after zib and so is an argument.
  EXPECT_EQ(step.env, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "x y"}}));
  EXPECT_EQ(step.args, (std::vector<std::string>{"deliver", "C=2"}));
  // The (no-eol) on the last input line leaves out its line feed, and the line before keeps its
  // own.
  EXPECT_EQ(step.input, "one\ntwo");
  // The three paths replace [HOME], [ROOT] and [ZIB] in that order. \[ROOT] loses its backslash
  // and stays as text, and the unknown [X] is left alone.
  EXPECT_EQ(expanded_value("[HOME]/a \\[ROOT] [ROOT][ZIB] [X]", "/h", "/r", "/z"),
            "/h/a [ROOT] /r/z [X]");
}

TEST(CaseParser, SplitsWordsAsAPosixShellDoes) {
  struct Row {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"", {}},
      {"  a   b\t c ", {"a", "b", "c"}},
      {"'a''b'\"c\"d", {"abcd"}},
      {"''", {""}},
      {"\"a\\b\\\\c\\\"\"", {"a\\b\\c\""}},
      {"'it'\\''s'", {"it's"}},
      {"a\\ b\\'c", {"a b'c"}},
      {"a#b '#'", {"a#b", "#"}},
      {"'|;&<>()'", {"|;&<>()"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto words = split_words(row.text);
    // A failed split carries its message as the error, with no line number, since split_words sees
    // just the text of a command.
    ASSERT_TRUE(words.has_value()) << words.error();
    EXPECT_EQ(*words, row.words);
  }
}

}  // namespace
}  // namespace gz::golden::case_files
