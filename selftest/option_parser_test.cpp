// The option parser: scanning, the occurrence check, lookups, error texts and usage rows.
#include "runner/options/option_parser.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gz {
namespace {

// Covers the shapes of names: short and long, long alone, short alone. Flags, single values and
// repeatable values are all present. The order matters, as describe, the duplicate check and the
// usage text follow it.
OptionSet sample_set() {
  OptionSet set;
  set.add_flag("q", "quiet", "Say less")
      .add_flag("h", "help", "Show help")
      .add_value("", "threads", "How many", "N")
      .add_repeatable("", "skip", "Skip some", "FILTER")
      .add_value("Z", "", "Experimental", "WHAT");
  return set;
}

// A parse result as one line: each occurrence in option order ("quiet", "threads=4"), then
// "| " and the free arguments separated by commas; or "error: " and the message.
std::string describe(const OptionSet& set, const Result<OptionMatches, OptionError>& result) {
  // On an error there are no matches to read, so the message is the whole description.
  if (!result) return "error: " + result.error().message();
  std::string text;
  // Goes by option order, not argument order: "-h" before "--quiet" would still give "quiet help".
  // Values of one repeatable option keep the order in which they were given.
  for (const OptionSpec& option : set.options()) {
    if (option.takes_value()) {
      for (const std::string& value : result->values(option.name())) {
        text += option.name() + "=" + value + " ";
      }
    } else {
      // Prints a flag once per occurrence, so a flag that was counted twice would show up in the
      // text.
      for (std::size_t i = 0; i < result->count(option.name()); ++i) text += option.name() + " ";
    }
  }
  text += "|";
  for (std::size_t i = 0; i < result->free().size(); ++i) {
    // An empty free argument leaves nothing between its commas: "-", "" and "b" become "| -,,b".
    text += (i == 0 ? " " : ",") + result->free()[i];
  }
  return text;
}

// One command line and the text that describe must give for it.
struct ScanCase {
  std::vector<std::string> arguments;
  std::string expected;
};

// A value option takes whatever comes next, so "--threads --" gives the value "--" and does not
// end the options. In a group of letters it takes the rest: "-Zq" sets Z to "q" and leaves quiet
// unset, while "-qZ foo bar" sets quiet, then takes "foo". Just the first equals sign separates,
// so "--threads=a=b" has the value "a=b". An unknown letter is reported as a whole character, even
// if it has two bytes.
const ScanCase kScanCases[] = {
    {{}, "|"},
    {{"a", "--", "-q", "--bogus"}, "| a,-q,--bogus"},
    {{"-", "", "b"}, "| -,,b"},
    {{"x", "--quiet", "y", "-h", "z"}, "quiet help | x,y,z"},
    {{"-qh"}, "quiet help |"},
    {{"--h"}, "help |"},
    {{"-x"}, "error: Unrecognized option: 'x'"},
    {{"-qxh"}, "error: Unrecognized option: 'x'"},
    {{"--Help"}, "error: Unrecognized option: 'Help'"},
    {{"--bogus=1"}, "error: Unrecognized option: 'bogus'"},
    {{"--=1"}, "error: Unrecognized option: ''"},
    {{"-\xC3\xA9"}, "error: Unrecognized option: '\xC3\xA9'"},
    {{"--threads"}, "error: Argument to option 'threads' missing"},
    {{"-Z"}, "error: Argument to option 'Z' missing"},
    {{"--threads", "--"}, "threads=-- |"},
    {{"--threads", "-q"}, "threads=-q |"},
    {{"--threads=4"}, "threads=4 |"},
    {{"--threads="}, "threads= |"},
    {{"--threads=a=b"}, "threads=a=b |"},
    {{"--quiet="}, "error: Option 'quiet' does not take an argument"},
    {{"--quiet=yes"}, "error: Option 'quiet' does not take an argument"},
    {{"-Zfoo"}, "Z=foo |"},
    {{"-qZ", "foo", "bar"}, "quiet Z=foo | bar"},
    {{"-Zq"}, "Z=q |"},
    {{"--Z", "x"}, "Z=x |"},
    {{"--skip", "a", "--skip=b"}, "skip=a skip=b |"},
    {{"--quiet", "-q"}, "error: Option 'quiet' given more than once"},
    {{"-qq"}, "error: Option 'quiet' given more than once"},
    {{"--threads=1", "--threads=2"}, "error: Option 'threads' given more than once"},
    {{"-Za", "-Zb"}, "error: Option 'Z' given more than once"},
    // Scanning errors come in argument order; the duplicate check only after the whole scan.
    {{"-h", "-h", "--bogus"}, "error: Unrecognized option: 'bogus'"},
    {{"--quiet=1", "--bogus"}, "error: Option 'quiet' does not take an argument"},
    {{"--help", "--help", "--quiet", "--quiet"}, "error: Option 'quiet' given more than once"},
};

TEST(OptionParser, ScansArgumentsIntoOccurrencesAndFreeArguments) {
  const OptionSet set = sample_set();
  for (const ScanCase& c : kScanCases) {
    std::string trace;
    // The brackets keep empty arguments visible in a failure message: "-", "", "b" reads as
    // [-][][b].
    for (const auto& argument : c.arguments) trace += "[" + argument + "]";
    SCOPED_TRACE(trace);
    // Duplicates are looked for in option order after the scan. With help and quiet both given
    // twice, the error therefore names quiet, which was registered first, although help came first
    // on the command line.
    EXPECT_EQ(describe(set, parse_options(set, c.arguments)), c.expected);
  }
}

TEST(OptionParser, LooksUpShortAliasesAndValues) {
  const OptionSet set = sample_set();
  const std::vector<std::string> arguments = {"-h", "--skip", "a", "--skip", "b", "-Zx"};
  const auto matches = parse_options(set, arguments);
  ASSERT_TRUE(matches.has_value());
  EXPECT_TRUE(matches->present("help"));
  // An option with both names can be looked up by either one, whichever was used on the command
  // line.
  EXPECT_TRUE(matches->present("h"));
  EXPECT_FALSE(matches->present("quiet"));
  EXPECT_FALSE(matches->present("q"));
  // For a repeatable option value() gives the first occurrence, "a"; values() is needed to get
  // both.
  EXPECT_EQ(matches->value("skip"), "a");
  EXPECT_EQ(matches->values("skip"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(matches->value("Z"), "x");
  EXPECT_EQ(matches->value("threads"), std::nullopt);
  // help was given, but a flag has no value, so the result is the same as for the absent option
  // above. Use present() to tell the two apart.
  EXPECT_EQ(matches->value("help"), std::nullopt);
  EXPECT_TRUE(matches->values("threads").empty());
}

TEST(OptionParser, OwnNameWinsOverAnotherOptionsShortAlias) {
  OptionSet set;
  set.add_flag("x", "extra", "Alias x").add_flag("x", "", "Own name x");
  // The first option has x as its short alias, yet the lookup gives index 1, because the second
  // option has x as its own name. Registration order does not decide this.
  EXPECT_EQ(set.find("x"), 1U);
  EXPECT_EQ(set.find("extra"), 0U);
  // Names have to match completely: neither the beginning "e" nor the ending "xtra" finds "extra".
  EXPECT_EQ(set.find("e"), std::nullopt);
  EXPECT_EQ(set.find("xtra"), std::nullopt);
}

TEST(OptionParser, ErrorMessages) {
  // The extra parentheses are needed because the preprocessor would otherwise split the braces at
  // the comma and see too many macro arguments.
  EXPECT_EQ((OptionError{OptionErrorKind::MissingValue, "n"}.message()),
            "Argument to option 'n' missing");
  EXPECT_EQ((OptionError{OptionErrorKind::Unrecognized, "bogus"}.message()),
            "Unrecognized option: 'bogus'");
  EXPECT_EQ((OptionError{OptionErrorKind::Duplicate, "exact"}.message()),
            "Option 'exact' given more than once");
  EXPECT_EQ((OptionError{OptionErrorKind::UnexpectedValue, "list"}.message()),
            "Option 'list' does not take an argument");
}

struct RowCase {
  std::string_view label;
  // Whether the set holds an option with a short name. If so, a row without one is indented by
  // four more characters, to line up the long names.
  bool set_has_short;
  OptionSpec option;
  std::string expected;
};

// Longer than the 54 characters of a text row, so no row can hold it. Round brackets are needed:
// braces would make a string of two characters.
const std::string kLongWord(60, 'w');

// The text starts at column 24. The left part counts the space after the name: 4 + 2 + 16 letters
// + 1 is 23 and fits, while 17 letters give 24 and push the text to the next line. A value hint
// follows that space and adds none of its own, so "-Z unstable-options" also reaches 23 and fits.
// Words over 54 characters are not split, and blank lines and runs of spaces vanish.
std::vector<RowCase> row_cases() {
  return {
      {"23 characters keep the column",
       false,
       {"", "abcdefghijklmnop", OptionKind::Flag, "", "Text"},
       "    --abcdefghijklmnop  Text\n"},
      {"24 characters break the line",
       false,
       {"", "abcdefghijklmnopq", OptionKind::Flag, "", "Text"},
       "    --abcdefghijklmnopq \n                        Text\n"},
      {"value hint",
       false,
       {"", "threads", OptionKind::Value, "N", "Count"},
       "    --threads N         Count\n"},
      {"no short name in a set with short names",
       true,
       {"", "ok", OptionKind::Flag, "", "Fine"},
       "        --ok            Fine\n"},
      {"short and long",
       true,
       {"h", "help", OptionKind::Flag, "", "Help"},
       "    -h, --help          Help\n"},
      {"short only, with a hint",
       true,
       {"Z", "", OptionKind::Value, "unstable-options", "Enable"},
       "    -Z unstable-options Enable\n"},
      {"words are wrapped at 54 characters",
       false,
       {"", "wrap", OptionKind::Flag, "",
        // The first line fills a row of exactly 54 characters; the second would need 55.
        "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee ff g hh\n"
        "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fff g"},
       "    --wrap              aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee ff g\n"
       "                        hh\n"
       "                        aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fff\n"
       "                        g\n"},
      {"a word of 60 characters stands alone",
       false,
       {"", "long", OptionKind::Flag, "", "before " + kLongWord + " after"},
       "    --long              before\n                        " + kLongWord +
           "\n                        after\n"},
      {"lines, blank lines, runs of spaces and carriage returns",
       false,
       {"", "lines", OptionKind::Flag, "", "  \n first   line\r\n\n  \nsecond\tline \r\n  "},
       "    --lines             first line\n                        second line\n"},
  };
}

TEST(OptionParser, UsageRowLayout) {
  for (const RowCase& c : row_cases()) {
    SCOPED_TRACE(c.label);
    OptionSet set;
    // The option under test is handed to usage_row separately and is not in the set, so this extra
    // flag is what gives the set a short name.
    if (c.set_has_short) set.add_flag("s", "", "");
    EXPECT_EQ(usage_row(set, c.option), c.expected);
  }
}

TEST(OptionParser, UsageTextHasBriefOptionsHeaderAndRowsInOrder) {
  // The rows keep the order of registration. As the set has short names, --threads and --skip are
  // indented to stand under the other long names, and the texts of the rows share one column.
  EXPECT_EQ(usage(sample_set(), "Usage: prog [OPTIONS]"), R"(Usage: prog [OPTIONS]

Options:
    -q, --quiet         Say less
    -h, --help          Show help
        --threads N     How many
        --skip FILTER   Skip some
    -Z WHAT             Experimental
)");
}

// A wrong option table is a fault of the program: the parser says so as an exception for its
// caller to end the program with, and ends nothing itself.
TEST(OptionParser, BadNamesAreRefusedAtRegistration) {
  struct Case {
    const char* short_name;
    const char* long_name;
    const char* message;
  };
  const Case cases[] = {
      {"ab", "both", "the short option name `ab` is longer than one character"},
      {"a", "b", "the long option name `b` has only one character"},
      {"", "", "an option needs a short or a long name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    OptionSet set;
    try {
      set.add_flag(c.short_name, c.long_name, "Wrong");
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& misuse) {
      EXPECT_EQ(std::string(misuse.what()), c.message);
    }
  }
  const OptionSet set = sample_set();
  const auto parsed = parse_options(set, std::vector<std::string>{"-q"});
  ASSERT_TRUE(parsed);
  try {
    (void)parsed->present("nonesuch");
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& misuse) {
    EXPECT_EQ(std::string(misuse.what()), "no option `nonesuch` is registered");
  }
}

}  // namespace
}  // namespace gz
