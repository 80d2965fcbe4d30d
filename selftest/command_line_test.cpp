// The runner's command line: options, checks and their order, help text, environment defaults.
#include "runner/options/command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "runner/entry/command_line_end.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/thread_count.hpp"
#include "runner/options/option_table.hpp"
#include "selftest/support/approved_text.hpp"
#include "selftest/support/process_settings.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/stream_capture.hpp"

namespace gz {

// Readable RunOptions in failure messages.
void PrintTo(const RunOptions& options, std::ostream* out);
// Stands in gz itself, outside the unnamed namespace, because GoogleTest finds PrintTo by
// argument-dependent lookup in the namespace of RunOptions. The text only helps whoever reads a
// failure; whether two results are equal is decided by the == of their types.
void PrintTo(const RunOptions& options, std::ostream* out) {
  *out << "{list=" << options.list << " filters=[";
  // The quotes make an empty filter visible: {"golden_setup", ""} prints as 'golden_setup' ''
  // instead of vanishing among the spaces.
  for (const auto& filter : options.filters) *out << "'" << filter << "' ";
  *out << "] exact=" << options.exact << " force_in_process=" << options.force_in_process
       << " exclude_should_panic=" << options.exclude_should_panic
       << " ignored_mode=" << static_cast<int>(options.ignored_mode)
       << " run_tests=" << options.run_tests << " bench_mode=" << options.bench_mode
       << " logfile=" << options.logfile.value_or("(none)") << " no_capture=" << options.no_capture
       << " color=" << static_cast<int>(options.color)
       << " format=" << static_cast<int>(options.format) << " shuffle=" << options.shuffle
       << " shuffle_seed=" << (options.shuffle_seed ? std::to_string(*options.shuffle_seed) : "-")
       << " test_threads=" << (options.test_threads ? std::to_string(*options.test_threads) : "-")
       << " skip=[";
  for (const auto& skip : options.skip) *out << "'" << skip << "' ";
  *out << "] time_options=" << options.time_options.has_value()
       << " show_output=" << options.show_output << " fail_fast=" << options.fail_fast
       << " partitions=[";
  for (const auto& partition : options.partitions) *out << partition_text(partition) << " ";
  *out << "]}";
}

namespace {

using selftest::ScopedEnv;
using test::StreamCapture;

// Every variable the runner reads starts out unset, whatever the developer's shell holds.
class CommandLineTest : public ::testing::Test {
 protected:
  // The unsetting happens in the constructor, so it is done before a test body calls set_env or
  // parse.
  CommandLineTest() {
    // A variable that the runner starts to read belongs in this list too, else the tests that
    // expect default options would depend on the shell they are started from.
    for (const char* name : {kCaptureVariable,
                             kThreadsVariable,
                             kShuffleVariable,
                             kShuffleSeedVariable,
                             kTimeUnitVariable,
                             kTimeIntegrationVariable,
                             kTimeDocExampleVariable,
                             kUnstableVariable,
                             "GOLDEN_TEST_BACKTRACE",
                             kRetriesVariable,
                             kFlakyVariable,
                             kSlowestVariable,
                             kPartitionVariable,
                             kTotalShardsVariable,
                             kShardIndexVariable,
                             kTestOnlyVariable,
                             kNoTestsVariable,
                             kJunitPathVariable,
                             kXmlOutputFileVariable,
                             kShardStatusFileVariable,
                             kPrematureExitFileVariable,
                             "NO_COLOR",
                             "TERM"}) {
      // std::nullopt unsets the variable, which is not the same as setting it to "": an empty
      // capture variable, for one, switches capture off, while an unset one leaves it on.
      cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
  }
  // Newest first, so a variable set twice ends as it was before the test.
  ~CommandLineTest() override {
    while (!cleared_.empty()) cleared_.pop_back();
  }

  // The setting lasts until the fixture is destroyed. A second call for the same name is stacked
  // on the first: the shuffle variable goes from unset to "1" to "0", and the destructor undoes
  // those steps backwards. Loops that need a value for one round only use a local ScopedEnv
  // instead.
  void set_env(const std::string& name, std::optional<std::string> value) {
    cleared_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }
  // Opens the environment's half of the gate only; a command line must still carry
  // -Zunstable-options. The value "0" works because the variable counts by being set to text, not
  // by what the text says.
  void open_unstable() { set_env(kUnstableVariable, "0"); }

 private:
  // Owns the settings in the order they were made. The destructor empties it from the back by
  // hand, since a vector's own destruction promises no order for its elements.
  std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

using CommandLineDeathTest = CommandLineTest;

// Puts a program name in front, as a real argument list has one. The parser takes the name for the
// help text from there, and numbers the arguments after it from 1: in {"ok", "\xff"} the bad one
// is argument 2.
std::vector<std::string> with_program(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "golden_zib");
  return arguments;
}

// The process's own environment, as the entry reads it.
std::optional<std::string> process_variable(const std::string& name) {
  // A value that is not valid text comes back as if the variable were unset;
  // VariablesHoldingInvalidTextCountAsUnset rests on that.
  return platform::env_text(name);
}

// Reads the environment anew at each call, so a test can change a variable between two parses and
// see the effect in the second.
CommandLineResult parse(std::vector<std::string> arguments) {
  return parse_command_line(with_program(std::move(arguments)), process_variable);
}

// Builds an expected result from the defaults plus the given change. As whole objects are
// compared, a row also fails when an option alters a compared field that the row does not mention.
RunOptions options(const std::function<void(RunOptions&)>& change) {
  RunOptions result;
  change(result);
  return result;
}

// For faults of the command line itself. Faults of environment variables are a ConfigurationError,
// another alternative of the result, which finish_command_line treats differently: it ends the
// process instead of returning 101.
CommandLineResult error(std::string message) {
  return CommandLineError{std::move(message)};
}

// Fits the plain flags only. The messages for --shuffle-seed (an "option") and for json and junit
// (a "format") are worded differently, so the rows spell them out.
std::string unstable_flag(const std::string& name) {
  return "the \"" + name + "\" flag is only accepted on an unstable build with -Z unstable-options";
}

// One command line, without the program name, and the whole result it must give, be it options or
// an error.
struct Case {
  std::vector<std::string> arguments;
  CommandLineResult expected;
};

// Brackets around each argument keep empty ones and spaces apart: {"--skip", "a b", ""} becomes
// [--skip][a b][].
std::string trace(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Runs each row on its own parse and its own capture of standard output, so a stray write is
// charged to the row that made it. The trace names the row, as the failing line is the same for
// all of them.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.arguments));
    const StreamCapture out(std::cout);
    EXPECT_EQ(parse(c.arguments), c.expected);
    // Nothing reaches standard output before the run starts, errors included.
    EXPECT_EQ(out.text(), "");
  }
}

// Given when -Z appears while the variable is unset. It comes before the check of the single
// unstable options: -Zunstable-options with --format json gives this message and not the one about
// json.
const std::string kZError =
    "the option `Z` is only accepted on an unstable build (set GOLDEN_TEST_UNSTABLE to allow it)";

// The fixture has unset the unstable variable, so the gate is closed throughout this test and no
// row can open it from the command line.
TEST_F(CommandLineTest, OptionsAndErrorsWithUnstableOptionsClosed) {
  // Numbers may start with "+" but not with "-" or a space, and a lone "+" is an invalid digit.
  // 18446744073709551616 is 2 to the power of 64, one more than 64 bits hold. An option that needs
  // a value takes the next argument whatever it looks like, so in {"--test-threads", "--list"} the
  // value is "--list". Where a row has several faults, its message fixes the order of the checks,
  // and swapping two checks breaks it.
  expect_cases({
      {{}, RunOptions{}},
      {{"golden_setup", "--exact", "", "deliver"}, options([](RunOptions& o) {
         // Options may stand between filters without disturbing their order, and an empty argument
         // is kept as a filter of its own.
         o.filters = {"golden_setup", "", "deliver"};
         o.exact = true;
       })},
      {{"--", "--help", "-q"}, options([](RunOptions& o) {
         // After "--" nothing is an option any more: --help shows no help here and -q does not
         // change the format.
         o.filters = {"--help", "-q"};
       })},
      {{"--list"}, options([](RunOptions& o) { o.list = true; })},
      {{"--include-ignored"},
       options([](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; })},
      {{"--ignored"}, options([](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; })},
      {{"--bench"}, options([](RunOptions& o) {
         // --bench alone turns the tests off. Together with --test both kinds run, and --test
         // alone is the same as the default.
         o.bench_mode = true;
         o.run_tests = false;
       })},
      {{"--bench", "--test"}, options([](RunOptions& o) { o.bench_mode = true; })},
      {{"--test"}, RunOptions{}},
      {{"--no-capture"}, options([](RunOptions& o) { o.no_capture = true; })},
      {{"--nocapture"}, options([](RunOptions& o) { o.no_capture = true; })},
      {{"--nocapture", "--no-capture"}, options([](RunOptions& o) { o.no_capture = true; })},
      {{"--show-output"}, options([](RunOptions& o) { o.show_output = true; })},
      {{"--skip", "a", "--skip=b"}, options([](RunOptions& o) {
         // The separate and the joined spelling of a value feed the same list, in the order given.
         o.skip = {"a", "b"};
       })},
      {{"--test-threads=+4"}, options([](RunOptions& o) { o.test_threads = 4; })},
      {{"--test-threads", "1"}, options([](RunOptions& o) { o.test_threads = 1; })},
      {{"-q"}, options([](RunOptions& o) { o.format = ReportFormat::Terse; })},
      {{"--quiet", "--format", "pretty"}, RunOptions{}},
      {{"--format=terse"}, options([](RunOptions& o) { o.format = ReportFormat::Terse; })},
      {{"--color", "auto"}, RunOptions{}},
      {{"--color=always"}, options([](RunOptions& o) { o.color = ColorMode::Always; })},
      {{"--color=never"}, options([](RunOptions& o) { o.color = ColorMode::Never; })},
      // Help and malformed command lines.
      {{"--help", "--bogus"}, error("Unrecognized option: 'bogus'")},
      {{"--bogus", "--help"}, error("Unrecognized option: 'bogus'")},
      {{"-h", "--help"}, error("Option 'help' given more than once")},
      {{"--exact", "--exact"}, error("Option 'exact' given more than once")},
      {{"--nocapture", "--nocapture"}, error("Option 'nocapture' given more than once")},
      {{"--list=1"}, error("Option 'list' does not take an argument")},
      {{"--test-threads"}, error("Argument to option 'test-threads' missing")},
      {{"--test-threads", "--list"},
       error("argument for --test-threads must be a number > 0 (error: invalid digit found in "
             "string)")},
      {{"--test-threads=0"}, error("argument for --test-threads must not be 0")},
      {{"--test-threads="},
       error("argument for --test-threads must be a number > 0 (error: cannot parse integer from "
             "empty string)")},
      {{"--test-threads=+"},
       error("argument for --test-threads must be a number > 0 (error: invalid digit found in "
             "string)")},
      {{"--test-threads= 4"},
       error("argument for --test-threads must be a number > 0 (error: invalid digit found in "
             "string)")},
      {{"--test-threads=-1"},
       error("argument for --test-threads must be a number > 0 (error: invalid digit found in "
             "string)")},
      {{"--test-threads=18446744073709551616"},
       error("argument for --test-threads must be a number > 0 (error: number too large to fit "
             "in target type)")},
      {{"--color", "sometimes"},
       error("argument for --color must be auto, always, or never (was sometimes)")},
      {{"--format", "xml"},
       error("argument for --format must be pretty, terse, json or junit (was xml)")},
      {{"--format", "JSON"},
       error("argument for --format must be pretty, terse, json or junit (was JSON)")},
      {{"--ignored", "--include-ignored"},
       error("the options --include-ignored and --ignored are mutually exclusive")},
      // The gate of the unstable options.
      {{"-Z", "unstable-options"}, error(kZError)},
      {{"-Zunstable-options", "--format", "json"}, error(kZError)},
      {{"--force-run-in-process"}, error(unstable_flag("force-run-in-process"))},
      {{"--exclude-should-panic"}, error(unstable_flag("exclude-should-panic"))},
      {{"--fail-fast"}, error(unstable_flag("fail-fast"))},
      {{"--report-time"}, error(unstable_flag("report-time"))},
      {{"--ensure-time"}, error(unstable_flag("ensure-time"))},
      {{"--shuffle"}, error(unstable_flag("shuffle"))},
      {{"--shuffle-seed", "42"},
       error("the \"shuffle-seed\" option is only accepted on an unstable build with -Z "
             "unstable-options")},
      {{"--shuffle-seed", "abc"},
       error("the \"shuffle-seed\" option is only accepted on an unstable build with -Z "
             "unstable-options")},
      {{"--format", "json"},
       error("the \"json\" format is only accepted on an unstable build with -Z unstable-options")},
      {{"--format=junit"},
       error(
           "the \"junit\" format is only accepted on an unstable build with -Z unstable-options")},
      // With several faults the first check in order speaks.
      {{"--fail-fast", "--exclude-should-panic", "--force-run-in-process"},
       error(unstable_flag("force-run-in-process"))},
      {{"--shuffle", "--ensure-time", "--report-time", "--fail-fast"},
       error(unstable_flag("fail-fast"))},
      {{"--shuffle-seed=1", "--shuffle", "--ensure-time"}, error(unstable_flag("ensure-time"))},
      {{"--ignored", "--include-ignored", "--shuffle-seed", "1", "--shuffle"},
       error(unstable_flag("shuffle"))},
      {{"--test-threads=0", "--ignored", "--include-ignored"},
       error("the options --include-ignored and --ignored are mutually exclusive")},
      {{"--color=x", "--test-threads=0"}, error("argument for --test-threads must not be 0")},
      {{"--format=x", "--color=x"},
       error("argument for --color must be auto, always, or never (was x)")},
      // Arguments that are not text.
      {{"ok", "\xff"}, error("argument 2 is not valid text")},
      {{"--help", "\xC0\x80"}, error("argument 2 is not valid text")},
  });
}

// The counterpart of the test above: with the variable set and -Zunstable-options given, the same
// options are accepted. Both halves are needed, so each row with a valid result carries the -Z
// argument.
TEST_F(CommandLineTest, OptionsWithUnstableOptionsOpen) {
  open_unstable();
  // The joined spelling; one row below uses the separate one, and another gives both and is
  // refused as a repeated option.
  const std::string z = "-Zunstable-options";
  // Unlike a thread count, a seed may be 0. Its largest value is 18446744073709551615, and one
  // more is refused. Giving a seed does not turn shuffling on by itself: only shuffle_seed changes
  // in those rows.
  expect_cases({
      {{z}, RunOptions{}},
      {{"-Z", "unstable-options", "--shuffle-seed", "42"},
       options([](RunOptions& o) { o.shuffle_seed = 42; })},
      {{z, "--shuffle-seed=0"}, options([](RunOptions& o) { o.shuffle_seed = 0; })},
      {{z, "--shuffle-seed=18446744073709551615"},
       options([](RunOptions& o) { o.shuffle_seed = 18446744073709551615ULL; })},
      {{z, "--shuffle-seed=18446744073709551616"},
       error("argument for --shuffle-seed must be a number (error: number too large to fit in "
             "target type)")},
      {{z, "--shuffle-seed", "abc"},
       error("argument for --shuffle-seed must be a number (error: invalid digit found in "
             "string)")},
      {{z, "--shuffle-seed="},
       error("argument for --shuffle-seed must be a number (error: cannot parse integer from "
             "empty string)")},
      {{z, "--shuffle"}, options([](RunOptions& o) { o.shuffle = true; })},
      {{z, "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
       options([](RunOptions& o) {
         o.force_in_process = true;
         o.exclude_should_panic = true;
         o.fail_fast = true;
       })},
      {{z, "--report-time"}, options([](RunOptions& o) { o.time_options = TimeOptions{}; })},
      {{z, "--ensure-time"}, options([](RunOptions& o) {
         // --ensure-time switches the time report on too. The thresholds are the defaults because
         // the fixture has unset the three time variables.
         o.time_options = TimeOptions{};
         o.time_options->error_on_excess = true;
       })},
      {{z, "--report-time", "--ensure-time"}, options([](RunOptions& o) {
         // Adding --report-time to --ensure-time must not take error_on_excess away again, so the
         // result equals that of --ensure-time alone.
         o.time_options = TimeOptions{};
         o.time_options->error_on_excess = true;
       })},
      {{z, "--format", "json"}, options([](RunOptions& o) { o.format = ReportFormat::Json; })},
      {{z, "-q", "--format", "junit"},
       options([](RunOptions& o) { o.format = ReportFormat::Junit; })},
      {{"-Z", "unstable"}, error("Unrecognized option to `Z`")},
      {{"-Z", "unstable-options", "-Zunstable-options"}, error("Option 'Z' given more than once")},
  });
}

// Help wins over the checks of values and of the unstable gate: the second row holds a thread
// count of 0 and a closed format, each an error without -h. It does not win over a malformed line,
// where --help with --bogus stays an error. The other rows cover help bundled with -q and help
// after a filter.
TEST_F(CommandLineTest, HelpIsShownBeforeAnyCheck) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h", "--test-threads=0", "--format", "json"}, {"-qh"}, {"x", "--h"}}) {
    SCOPED_TRACE(trace(arguments));
    // One capture spans the parse and the finish, so the two checks of its text show which of the
    // two steps writes the help.
    const StreamCapture out(std::cout);
    const CommandLineResult parsed = parse(arguments);
    // The name in the help is the first argument, which with_program supplied.
    EXPECT_EQ(parsed, CommandLineResult(HelpRequested{help_text("golden_zib")}));
    EXPECT_EQ(out.text(), "");  // the parse itself writes nothing
    EXPECT_EQ(finish_command_line(parsed), 0);
    EXPECT_EQ(out.text(), help_text("golden_zib"));
  }
}

TEST_F(CommandLineTest, HelpTextIsApproved) {
  // A change in the wording or layout of the help shows here as a difference from the approved
  // text, which then has to be changed along with it.
  selftest::expect_approved("golden_zib_help.txt", help_text("golden_zib"));
}

// The warning belongs to a command line that passed: the first block gets it, the second has a bad
// format as well and gets the error alone.
TEST_F(CommandLineTest, LogfileWarningFollowsAllChecks) {
  {
    const StreamCapture out(std::cout);
    const CommandLineResult parsed = parse({"--logfile", "out.log"});
    EXPECT_EQ(parsed, CommandLineResult(options([](RunOptions& o) { o.logfile = "out.log"; })));
    // std::nullopt means there is no exit status yet and the run goes on, so the warning does not
    // stop the program.
    EXPECT_EQ(finish_command_line(parsed), std::nullopt);
    // The comparison is exact: the warning has no line break at its end.
    EXPECT_EQ(out.text(), "warning: `--logfile` is deprecated");
  }
  {
    const StreamCapture out(std::cout);
    // The error message goes to standard error; capturing it keeps it out of the test's own
    // output.
    const StreamCapture err(std::cerr);
    const CommandLineResult parsed = parse({"--logfile=out.log", "--format=bad"});
    EXPECT_EQ(parsed,
              error("argument for --format must be pretty, terse, json or junit (was bad)"));
    EXPECT_EQ(finish_command_line(parsed), 101);
    // Empty although --logfile was given, since the failed check comes before the warning.
    EXPECT_EQ(out.text(), "");
  }
}

// Covers the three results that return: options give no status, help gives 0, an error of the
// command line gives 101. The fourth, a configuration error, ends the process and is left to the
// death tests.
TEST_F(CommandLineTest, FinishCommandLineGivesTheExitStatus) {
  const StreamCapture out(std::cout);
  const StreamCapture err(std::cerr);
  EXPECT_EQ(finish_command_line(RunOptions{}), std::nullopt);
  EXPECT_EQ(finish_command_line(HelpRequested{"help\n"}), 0);
  EXPECT_EQ(out.text(), "help\n");
  EXPECT_EQ(err.text(), "");
  // The "error: " in front and the line break are added by finish_command_line; the message itself
  // carries neither.
  EXPECT_EQ(finish_command_line(CommandLineError{"Unrecognized option: 'bogus'"}), 101);
  EXPECT_EQ(err.text(), "error: Unrecognized option: 'bogus'\n");
  // The captures collect across the calls, so an unchanged text proves that the error wrote
  // nothing to standard output.
  EXPECT_EQ(out.text(), "help\n");
}

// Only the exact text "0" keeps capture on. The value is not read as a number or a truth value:
// "00", "false" and even the empty text switch capture off.
TEST_F(CommandLineTest, CaptureVariableSwitchesCaptureOffUnlessZero) {
  struct Row {
    std::optional<std::string> value;
    bool no_capture;
  };
  for (const Row& row : {Row{std::nullopt, false}, Row{"0", false}, Row{"00", true},
                         Row{"false", true}, Row{"1", true}, Row{"", true}}) {
    SCOPED_TRACE(row.value.value_or("(unset)"));
    // Lives for one round, so the next row starts again from the unset variable that the fixture
    // left.
    const ScopedEnv capture(kCaptureVariable, row.value);
    EXPECT_EQ(parse({}),
              CommandLineResult(options([&](RunOptions& o) { o.no_capture = row.no_capture; })));
  }
}

TEST_F(CommandLineTest, UnstableVariableCountsWhenSetToAnyText) {
  // "0", "no" and the empty text all open the gate, in contrast to the capture variable, where "0"
  // has a meaning of its own.
  const std::vector<std::string> values = {"0", "no", ""};
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    const ScopedEnv unstable(kUnstableVariable, value);
    EXPECT_EQ(parse({"-Zunstable-options", "--fail-fast"}),
              CommandLineResult(options([](RunOptions& o) { o.fail_fast = true; })));
  }
}

TEST_F(CommandLineTest, VariablesHoldingInvalidTextCountAsUnset) {
  // The test needs an environment that can hand back the byte 0xFF unchanged; elsewhere the value
  // could not be invalid text in the first place.
  if (!selftest::kRawBytesKept) GTEST_SKIP() << "values are always text on this system";
  set_env(kUnstableVariable, "\xff");
  set_env(kCaptureVariable, "\xff");
  EXPECT_EQ(parse({"-Zunstable-options"}), error(kZError));
  // Capture stays on. Had the byte counted as text it would differ from "0" and switch capture
  // off, so this tells unset from merely odd.
  EXPECT_EQ(parse({}), CommandLineResult(RunOptions{}));
}

// The stages build on each other: first the gate is closed with both variables set, then open with
// a seed from the command line, then with one from the variable, and last with shuffling set to
// "0".
TEST_F(CommandLineTest, ShuffleVariablesApplyOnlyWithUnstableOptionsOpen) {
  set_env(kShuffleVariable, "1");
  // Not read at all while closed, so even a bad seed passes unnoticed.
  set_env(kShuffleSeedVariable, "abc");
  EXPECT_EQ(parse({}), CommandLineResult(RunOptions{}));

  open_unstable();
  // A seed given on the command line wins; the variable is then never read.
  EXPECT_EQ(parse({"-Zunstable-options", "--shuffle-seed", "3"}),
            CommandLineResult(options([](RunOptions& o) {
              o.shuffle = true;
              o.shuffle_seed = 3;
            })));
  set_env(kShuffleSeedVariable, "+7");
  EXPECT_EQ(parse({"-Zunstable-options"}), CommandLineResult(options([](RunOptions& o) {
              o.shuffle = true;
              o.shuffle_seed = 7;
            })));
  // Here "0" does mean off, unlike for the unstable variable.
  set_env(kShuffleVariable, "0");
  // Without this the seed 7 would still be taken up and the result would not equal the defaults.
  set_env(kShuffleSeedVariable, std::nullopt);
  EXPECT_EQ(parse({"-Zunstable-options"}), CommandLineResult(RunOptions{}));
  // The flag turns shuffling on although the variable, still "0", says off.
  EXPECT_EQ(parse({"-Zunstable-options", "--shuffle"}),
            CommandLineResult(options([](RunOptions& o) { o.shuffle = true; })));
}

// Each variable holds a warning and a critical time in milliseconds, parted by a comma: "10,20"
// gives 10 ms and 20 ms. The two may be equal, as in "+1,1", and may both be 0.
TEST_F(CommandLineTest, TimeVariablesReplaceTheirThresholds) {
  open_unstable();
  set_env(kTimeUnitVariable, "10,20");
  set_env(kTimeIntegrationVariable, "+1,1");
  set_env(kTimeDocExampleVariable, "0,0");
  // Starts from the defaults, with error_on_excess off, as --report-time only reports. It is
  // carried on into the next check, which changes just what differs there.
  TimeOptions expected;
  expected.unit = {std::chrono::milliseconds(10), std::chrono::milliseconds(20)};
  expected.integration = {std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
  expected.doc_example = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
  EXPECT_EQ(parse({"-Zunstable-options", "--report-time"}),
            CommandLineResult(options([&](RunOptions& o) { o.time_options = expected; })));

  // Only the integration thresholds fall back to their defaults; the other two keep the values set
  // above, so each variable works on its own.
  set_env(kTimeIntegrationVariable, std::nullopt);
  expected.integration = TimeOptions{}.integration;
  expected.error_on_excess = true;
  EXPECT_EQ(parse({"-Zunstable-options", "--ensure-time"}),
            CommandLineResult(options([&](RunOptions& o) { o.time_options = expected; })));

  // Only read while the time options are built.
  set_env(kTimeUnitVariable, "bad");
  // Neither --report-time nor --ensure-time is given, so the value "bad" goes unread even though
  // the gate is open.
  EXPECT_EQ(parse({"-Zunstable-options"}), CommandLineResult(RunOptions{}));
}

// Calls the reader of the variable directly and then goes through the command line, because the
// two treat a bad value differently: one returns an error, the other stores its message in
// otherwise good options.
TEST_F(CommandLineTest, ThreadsFromEnvironment) {
  using Threads = Result<std::optional<std::size_t>, ConfigurationError>;
  // Unset is a success without a number, which keeps "no wish" apart from any count.
  EXPECT_EQ(threads_from_environment(process_variable), Threads(std::nullopt));
  set_env(kThreadsVariable, "4");
  EXPECT_EQ(threads_from_environment(process_variable), Threads(4U));
  set_env(kThreadsVariable, "+1");
  EXPECT_EQ(threads_from_environment(process_variable), Threads(1U));
  // The command line does not fail on a bad value: it keeps the message, which ends the program
  // only when a run needs a thread count (a listing never does).
  set_env(kThreadsVariable, "bad");
  EXPECT_EQ(parse({}), CommandLineResult(options([](RunOptions& o) {
              // Only threads_variable holds the message; test_threads stays empty, as that field
              // belongs to the command line's own option.
              o.threads_variable =
                  Err{std::string("GOLDEN_TEST_THREADS is `bad`, should be a positive integer.")};
            })));
}

// A regular expression matching `text` literally, in the syntax that every GoogleTest build
// understands.
std::string literal(std::string_view text) {
  // Puts a backslash before each character with a meaning in patterns and copies the rest: "(a is
  // `3`)." becomes "\(a is `3`\)\.". Without it the brackets would group, and a dot would match
  // any character.
  std::string pattern;
  for (const char c : text) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The failure report of the runner's own thread, raised in the file `file` (a pattern).
std::string runner_failure(std::string_view file, std::string_view message) {
  // The thread's id and the line and column are matched by ".+", so moving code in the reporting
  // file does not break the tests. `file` goes in as it is, so a caller escapes its dot, as in
  // "thread_count\\.cpp"; `message` is plain text and is escaped here.
  return "thread 'main' \\(.+\\) panicked at .*" + std::string(file) + ":.+:.+:\n" +
         literal(message) + "\n";
}

// The variables to set, the command line to parse with them, and the exact message expected. The
// message is checked twice, in the parsed result and in the report of the dying process.
struct FatalCase {
  std::vector<std::pair<const char*, std::string>> variables;
  std::vector<std::string> arguments;
  std::string message;
};

// With the case's variables set, the command line keeps the case's message as a configuration
// error, and the entry ends the program with it.
void expect_fatal(const FatalCase& c) {
  SCOPED_TRACE(c.message);
  // Freed when the function returns, so no case leaves a variable behind for the next one in the
  // caller's loop.
  std::vector<std::unique_ptr<ScopedEnv>> variables;
  for (const auto& [name, value] : c.variables) {
    variables.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  // The parse runs in the test's own process and must come back with the error as a value; only
  // finishing it may end the program.
  const CommandLineResult parsed = parse(c.arguments);
  EXPECT_EQ(parsed, CommandLineResult(ConfigurationError{c.message}));
  // The statement runs in a child process, which must exit with 101 and write the report to its
  // standard error.
  EXPECT_EXIT((void)finish_command_line(parsed), ::testing::ExitedWithCode(101),
              runner_failure("command_line_end\\.cpp", c.message));
}

TEST_F(CommandLineDeathTest, BadEnvironmentValuesEndTheProgram) {
  // In this style the child starts the test program afresh and runs the test up to the death
  // statement, instead of going on from a fork while other threads may exist. GoogleTest restores
  // its flags after each test, so each death test sets it for itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The time and seed variables are read only with the gate open, so their cases need this along
  // with -Zunstable-options. The retries, flaky and slowest cases pass no arguments and fail all
  // the same.
  open_unstable();
  const std::vector<std::string> report_time = {"-Zunstable-options", "--report-time"};
  // A pair is split at its first comma only, so "1,2,3" leaves "2,3" as the second number, and
  // that is what the message quotes. "20,10" holds two good numbers but warns later than its
  // critical time. 9223372036854775807 fits a signed 64-bit integer as milliseconds, but not once
  // it is multiplied by 1,000,000 to give nanoseconds.
  std::vector<FatalCase> cases = {
      {{{kTimeUnitVariable, "5"}},
       report_time,
       "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
       "but got 5"},
      {{{kTimeIntegrationVariable, "1,2,3"}},
       {"-Zunstable-options", "--ensure-time"},
       "Duration value in variable GOLDEN_TEST_TIME_INTEGRATION is expected to be a number, but "
       "got 2,3"},
      {{{kTimeDocExampleVariable, "x,5"}},
       report_time,
       "Duration value in variable GOLDEN_TEST_TIME_DOCEXAMPLE is expected to be a number, but "
       "got x"},
      {{{kTimeUnitVariable, "5,-1"}},
       report_time,
       "Duration value in variable GOLDEN_TEST_TIME_UNIT is expected to be a number, but got -1"},
      {{{kTimeUnitVariable, "20,10"}},
       report_time,
       "Test execution warn time should be less or equal to the critical time"},
      // The variables are read unit first, then integration, then doc-example.
      {{{kTimeUnitVariable, "1,2"}, {kTimeIntegrationVariable, "7"}},
       report_time,
       "Duration variable GOLDEN_TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
       "comma, but got 7"},
      {{{kTimeDocExampleVariable, "bad"}, {kTimeUnitVariable, "bad"}},
       report_time,
       "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
       "but got bad"},
      // A threshold must fit the nanosecond durations it is compared with.
      {{{kTimeUnitVariable, "9223372036854775807,9223372036854775807"}},
       report_time,
       "Duration value in variable GOLDEN_TEST_TIME_UNIT is expected to be a number, but got "
       "9223372036854775807"},
      {{{kShuffleSeedVariable, "abc"}},
       {"-Zunstable-options"},
       "GOLDEN_TEST_SHUFFLE_SEED is `abc`, should be a number."},
      {{{kShuffleSeedVariable, "18446744073709551616"}},
       {"-Zunstable-options"},
       "GOLDEN_TEST_SHUFFLE_SEED is `18446744073709551616`, should be a number."},
  };
  // 101 is one past the upper bound. The empty text is a fault too: a variable set to nothing is
  // not taken for unset.
  for (const char* value : {"-1", "two", "", "101", " 1"}) {
    cases.push_back({{{kRetriesVariable, value}},
                     {},
                     "GOLDEN_TEST_RETRIES is `" + std::string(value) +
                         "`, should be a whole number of retries from 0 to 100."});
  }
  // The words are matched exactly, so capitals do not pass.
  for (const char* value : {"yes", "", "FAIL"}) {
    cases.push_back(
        {{{kFlakyVariable, value}},
         {},
         "GOLDEN_TEST_FLAKY is `" + std::string(value) + "`, should be `fail` or `pass`."});
  }
  cases.push_back({{{kSlowestVariable, "many"}},
                   {},
                   "GOLDEN_TEST_SLOWEST is `many`, should be a whole number of tests."});
  // An empty value has no comma, so it fails as a missing pair, and the message ends right after
  // "but got ".
  cases.push_back({{{kTimeUnitVariable, ""}},
                   report_time,
                   "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated "
                   "by comma, but got "});
  for (const FatalCase& c : cases) expect_fatal(c);
}

// The good values for the variables whose bad ones are tested above. Both ends of the range of
// retries, 0 and 100, are allowed, and the last row sets all three variables to show that they do
// not disturb each other.
TEST_F(CommandLineTest, CiVariablesSetRetriesFlakyTestsAndTheSlowestList) {
  struct CiCase {
    std::vector<std::pair<const char*, const char*>> variables;
    std::size_t retries;
    bool flaky_fails;
    std::size_t slowest;
  };
  const std::vector<CiCase> cases = {
      {{}, 0, false, 0},
      {{{kRetriesVariable, "0"}}, 0, false, 0},
      {{{kRetriesVariable, "3"}}, 3, false, 0},
      {{{kRetriesVariable, "100"}}, 100, false, 0},
      {{{kFlakyVariable, "fail"}}, 0, true, 0},
      {{{kFlakyVariable, "pass"}}, 0, false, 0},
      {{{kSlowestVariable, "0"}}, 0, false, 0},
      {{{kSlowestVariable, "10"}, {kRetriesVariable, "1"}, {kFlakyVariable, "fail"}}, 1, true, 10},
  };
  for (const CiCase& c : cases) {
    // Made anew in each round, so the values of one case are gone before the next parse.
    std::vector<std::unique_ptr<ScopedEnv>> variables;
    for (const auto& [name, value] : c.variables) {
      variables.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    const CommandLineResult parsed = parse({});
    // Stops the test here if the parse gave anything else, since std::get would then throw.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
    const auto& options = std::get<RunOptions>(parsed);
    EXPECT_EQ(options.retries, c.retries);
    EXPECT_EQ(options.flaky_fails, c.flaky_fails);
    EXPECT_EQ(options.slowest, c.slowest);
  }
}

// expect_fatal does not fit here, because a bad thread count does not make the parse fail. The
// fault is checked in the value returned by threads_from_environment, and then in a child process
// that asks for the run's thread count, whose report names thread_count.cpp.
TEST_F(CommandLineDeathTest, BadThreadCountVariableEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Zero, no number, a negative one, a leading space, 2 to the power of 64, and the empty text,
  // which is a fault and not the same as unset.
  const std::vector<std::string> values = {"0", "abc", "-3", " 2", "18446744073709551616", ""};
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    const ScopedEnv threads(kThreadsVariable, value);
    const std::string message =
        "GOLDEN_TEST_THREADS is `" + value + "`, should be a positive integer.";
    EXPECT_EQ(threads_from_environment(process_variable).error(), ConfigurationError{message});
    // The run ends the program with it when it asks for its thread count.
    EXPECT_EXIT((void)run_thread_count(selftest::with_process_settings(RunOptions{})),
                ::testing::ExitedWithCode(101), runner_failure("thread_count\\.cpp", message));
  }
}

// The split run's variables: a partition of the suite's own, an outside runner's shard (its index
// from 0) after it, and an outside runner's filter after the command line's.
TEST_F(CommandLineTest, PartitionShardAndOutsideFilterVariablesJoinTheOptions) {
  using Variables = std::vector<std::pair<const char*, std::string>>;
  // The variables and arguments of one command line, with the partitions and filters that must
  // come out, both in order. Fields not named here must keep their defaults.
  struct VariablesCase {
    Variables variables;
    std::vector<std::string> arguments;
    std::vector<Partition> partitions;
    std::vector<std::string> filters;
  };
  // K in "slice:K/N" counts from 1 but is stored from 0, so "hash:3/3" gives index 2 and
  // "hash:007/12" gives 6, leading zeros allowed. A shard index counts from 0 already and is
  // stored as it is, always as a slice. With both given, "hash:2/4" yields {Hash, 1, 4} first and
  // shard 1 of 2 follows as {Slice, 1, 2}. An empty outside filter adds nothing, though an empty
  // argument on the command line is kept as a filter.
  const VariablesCase cases[] = {
      {{{kPartitionVariable, "slice:1/3"}}, {}, {{PartitionKind::Slice, 0, 3}}, {}},
      {{{kPartitionVariable, "hash:3/3"}}, {}, {{PartitionKind::Hash, 2, 3}}, {}},
      {{{kPartitionVariable, "slice:1/1"}}, {}, {{PartitionKind::Slice, 0, 1}}, {}},
      {{{kPartitionVariable, "hash:007/12"}}, {}, {{PartitionKind::Hash, 6, 12}}, {}},
      {{{kTotalShardsVariable, "3"}, {kShardIndexVariable, "0"}},
       {},
       {{PartitionKind::Slice, 0, 3}},
       {}},
      {{{kTotalShardsVariable, "3"}, {kShardIndexVariable, "2"}},
       {},
       {{PartitionKind::Slice, 2, 3}},
       {}},
      {{{kPartitionVariable, "hash:2/4"}, {kTotalShardsVariable, "2"}, {kShardIndexVariable, "1"}},
       {},
       {{PartitionKind::Hash, 1, 4}, {PartitionKind::Slice, 1, 2}},
       {}},
      {{{kTestOnlyVariable, "deliver"}}, {"setup", "stop"}, {}, {"setup", "stop", "deliver"}},
      {{{kTestOnlyVariable, ""}}, {"setup"}, {}, {"setup"}},
  };
  for (const VariablesCase& c : cases) {
    // Names the row by its first variable, so each row must set at least one.
    SCOPED_TRACE(c.variables.front().first + std::string("=") + c.variables.front().second);
    std::vector<std::unique_ptr<ScopedEnv>> variables;
    for (const auto& [name, value] : c.variables) {
      variables.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    EXPECT_EQ(parse(c.arguments), CommandLineResult(options([&](RunOptions& o) {
                o.partitions = c.partitions;
                o.filters = c.filters;
              })));
  }
}

TEST_F(CommandLineDeathTest, MalformedPartitionAndShardVariablesEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string partition_form = "`, should be `slice:K/N` or `hash:K/N` with K from 1 to N.";
  std::vector<FatalCase> cases;
  // K must lie between 1 and N, which rules out 0, 4 of 3, and an N of 0. The other values lack a
  // part, name another kind, use a capital, add a space or a sign, or exceed 64 bits. The sign is
  // refused here although the thread count accepts one.
  for (const std::string value :
       {"slice:0/3", "slice:4/3", "slice:1/0", "hash:1", "part:1/3", "Slice:1/3", "slice:1/3 ",
        "slice:+1/3", "hash:1/+3", "slice:/3", "hash:1/18446744073709551616", ""}) {
    cases.push_back(
        {{{kPartitionVariable, value}}, {}, "GOLDEN_TEST_PARTITION is `" + value + partition_form});
  }
  // One of the two shard variables alone is a fault, whichever it is; the message quotes the one
  // that is set and names the other.
  cases.push_back(
      {{{kTotalShardsVariable, "3"}},
       {},
       "TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set; a shard needs both."});
  cases.push_back(
      {{{kShardIndexVariable, "1"}},
       {},
       "TEST_SHARD_INDEX is `1` but TEST_TOTAL_SHARDS is not set; a shard needs both."});
  for (const std::string total : {"0", "x", "", "-2"}) {
    cases.push_back({{{kTotalShardsVariable, total}, {kShardIndexVariable, "0"}},
                     {},
                     "TEST_TOTAL_SHARDS is `" + total + "`, should be a positive integer."});
  }
  // With 3 shards the index runs from 0 to 2, so 3 is the first one too high. The bound in the
  // message is worked out from the total.
  for (const std::string index : {"3", "-1", "+1", "", "one"}) {
    cases.push_back({{{kTotalShardsVariable, "3"}, {kShardIndexVariable, index}},
                     {},
                     "TEST_SHARD_INDEX is `" + index +
                         "`, should be a number from 0 to 2 (TEST_TOTAL_SHARDS is `3`)."});
  }
  // Also for a listing, which must agree with the run.
  cases.push_back({{{kPartitionVariable, "hash:2/1"}},
                   {"--list"},
                   "GOLDEN_TEST_PARTITION is `hash:2/1" + partition_form});
  for (const FatalCase& c : cases) expect_fatal(c);
}

}  // namespace
}  // namespace gz

namespace gz {
namespace {

// The settings only a run uses are read with the command line, each bad value kept as the message
// the run ends with, so that a listing or a bad option never meets it.
TEST(RunSettings, AreReadWithTheCommandLineAndKeepTheirFaults) {
  // Stands in for the environment, so the test changes no variable of the process. A name missing
  // from both maps counts as unset.
  std::map<std::string, std::string> text = {
      {"GOLDEN_TEST_THREADS", "0"},   {"GOLDEN_TEST_NO_TESTS", "warn"},
      {"XML_OUTPUT_FILE", "out.xml"}, {"NO_COLOR", "1"},
      {"TEST_SHARD_STATUS_FILE", ""}, {"TEST_PREMATURE_EXIT_FILE", "gone"},
      {"GOLDEN_TEST_BACKTRACE", "0"}};
  // Variables whose value is not text, each with the printable form that messages show. "\\xff" is
  // four ordinary characters here, not the byte itself.
  std::map<std::string, std::string> not_text;
  // Answers three questions about a name: its text, the printable form of a value that is not
  // text, and its value as a path. The lambdas hold the maps by reference, so edits made below
  // take effect at the next parse, and the maps must outlive this object.
  const EnvironmentLookup environment(
      [&](const std::string& name) -> std::optional<std::string> {
        const auto found = text.find(name);
        if (found == text.end()) return std::nullopt;
        return found->second;
      },
      [&](const std::string& name) -> std::optional<std::string> {
        const auto found = not_text.find(name);
        if (found == not_text.end()) return std::nullopt;
        return found->second;
      },
      [&](const std::string& name) -> Result<std::optional<std::filesystem::path>, std::string> {
        // Asked first, so a name in not_text gives an error and not an empty result; that is how a
        // path that cannot be read is told from one that is not set.
        if (not_text.contains(name)) return Err{not_text.at(name)};
        if (!text.contains(name)) return std::optional<std::filesystem::path>();
        return std::optional<std::filesystem::path>(text.at(name));
      });
  // A listing on purpose: the thread count "0" above is a fault, yet the parse must succeed and
  // merely keep the message.
  const std::vector<std::string> arguments = {"golden_zib", "--list"};
  auto parsed = parse_command_line(arguments, environment);
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  // Refers into `parsed`, so the checks through it are done before `parsed` is assigned again.
  const RunOptions& options = std::get<RunOptions>(parsed);
  EXPECT_EQ(options.threads_variable.error(),
            "GOLDEN_TEST_THREADS is `0`, should be a positive integer.");
  EXPECT_EQ(options.no_tests, RunSetting<NoTestsAction>(NoTestsAction::Warn));
  // Taken from XML_OUTPUT_FILE, as GOLDEN_TEST_JUNIT_PATH is not set yet.
  EXPECT_EQ(*options.junit_path, std::optional<std::filesystem::path>("out.xml"));
  EXPECT_TRUE(options.no_color);
  // The variable is set, but to the empty text, which for this file counts as no file.
  EXPECT_EQ(options.shard_status_file, std::nullopt);
  EXPECT_EQ(options.premature_exit_file, std::optional<std::filesystem::path>("gone"));
  // "0" asks for no backtraces; "full", set next, does. This function takes the lookup directly
  // and needs no parsed command line.
  EXPECT_FALSE(backtraces_requested(environment));
  text["GOLDEN_TEST_BACKTRACE"] = "full";
  EXPECT_TRUE(backtraces_requested(environment));

  // The JUnit variable comes first; one that names no file is refused, not taken for unset.
  text["GOLDEN_TEST_JUNIT_PATH"] = "first.xml";
  parsed = parse_command_line(arguments, environment);
  // XML_OUTPUT_FILE still holds "out.xml", so this shows which of the two wins.
  EXPECT_EQ(*std::get<RunOptions>(parsed).junit_path,
            std::optional<std::filesystem::path>("first.xml"));
  text.erase("GOLDEN_TEST_JUNIT_PATH");
  // The name moves from one map to the other. XML_OUTPUT_FILE could still give a path, but the
  // parse must keep the error and not fall back to it.
  not_text["GOLDEN_TEST_JUNIT_PATH"] = "\\xff";
  parsed = parse_command_line(arguments, environment);
  EXPECT_EQ(std::get<RunOptions>(parsed).junit_path.error(),
            "GOLDEN_TEST_JUNIT_PATH is `\\xff`, which names no file; it should be the path of the "
            "JUnit file to write.");
  // A no-tests value that is not text, and NO_COLOR set to bytes that are not text.
  not_text.clear();
  text.erase("GOLDEN_TEST_NO_TESTS");
  text.erase("NO_COLOR");
  not_text["GOLDEN_TEST_NO_TESTS"] = "\\xff";
  not_text["NO_COLOR"] = "\\xff";
  parsed = parse_command_line(arguments, environment);
  EXPECT_EQ(std::get<RunOptions>(parsed).no_tests.error(),
            "GOLDEN_TEST_NO_TESTS is not valid text, should be `fail`, `warn` or `pass`.");
  // NO_COLOR counts by being set at all, so even a value that is not text turns colour off.
  EXPECT_TRUE(std::get<RunOptions>(parsed).no_color);
  // A protocol variable that is not text stops the program before anything else, help included.
  not_text["TEST_SHARD_INDEX"] = "\\x80";
  // The bad no-tests value is still in place but was only kept as a message above; the shard index
  // alone turns the result into an error, and it does so even before --help is answered.
  EXPECT_EQ(parse_command_line(std::vector<std::string>{"golden_zib", "--help"}, environment),
            CommandLineResult(ConfigurationError{
                "TEST_SHARD_INDEX is not valid text (`\\x80`), should be a number below "
                "TEST_TOTAL_SHARDS."}));
}

}  // namespace
}  // namespace gz
