// The runner's option table, in the order of the help rows, and the text that closes the help.
#include "runner/options/option_table.hpp"

#include "runner/options/run_options.hpp"

namespace gz {
namespace {

// Defines the options that the runner accepts and builds its full help text from them.
// runner_option_table registers each option with its kind and description, and help_text passes
// that table to usage and appends closing_text. The same table can therefore serve both parsing
// and help. The two time options share this helper, so their descriptions name the same three
// variables. Its line breaks matter, because the usage rows start a new row at each one.
std::string time_variables_lines() {
  return std::string("`") + kTimeUnitVariable + "`, `" + kTimeIntegrationVariable + "` and\n`" +
         kTimeDocExampleVariable + "` environment variables.\n";
}

// The blank lines only structure the text here; the usage rows drop them. Adjacent literals are
// joined before `+` applies, and the std::string in the middle is what lets the literals on both
// sides be appended.
std::string report_time_description() {
  return "Show execution time of each test.\n"
         "\n"
         "Threshold values for colorized output can be configured via\n" +
         time_variables_lines() +
         "\n"
         "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
         "is 0.5 seconds, and the critical time is 2 seconds.\n"
         "\n"
         "Not available for --format=terse";
}

// Line breaks here are not the final ones, since longer lines are wrapped again. The first line is
// 55 characters, one over the limit of 54, so `error.` moves to a row of its own.
std::string ensure_time_description() {
  return "Treat excess of the test execution time limit as error.\n"
         "\n"
         "Threshold values for this option can be configured via\n" +
         time_variables_lines() +
         "\n"
         "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "\n"
         "`CRITICAL_TIME` here means the limit that should not be exceeded by test.";
}

// Unlike the option descriptions, this text is not laid out again: its line breaks and indents
// appear as written. The literal is split only to insert the variable's name. New text must not
// contain a closing parenthesis directly followed by a double quote, as that ends the raw literal.
std::string closing_text() {
  return std::string(R"(

The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag or setting )") +
         kCaptureVariable + R"( environment
variable to a value other than "0".
Logging is not captured by default.

Test Attributes:

    `kind = TestKind::Plain`
        Marks a `TestEntry` as a test to be run. Its function takes no
        arguments; the test passes when the function returns.
    `kind = TestKind::Benchmark`
        Marks a `TestEntry` as a benchmark, run with --bench. Without
        --bench it runs once, as a plain test.
    `should_panic = PanicExpectation::expected()`
        The test passes only if its function fails. A text that the failure
        message must contain may be given with
        `should_panic = PanicExpectation::expected_with_text("text")`.
    `ignored = true`
        The test runner does not run the test in normal test runs; an
        optional reason goes in `ignore_message`. Running with --ignored or
        --include-ignored runs the ignored tests.
)";
}

}  // namespace

// The kind chosen here decides what the parser accepts: `--skip a --skip b` gives two values,
// while a second `--color` is a duplicate error. Placeholders such as `auto|always|never` are only
// shown in the help, so `--color=blue` still parses.
OptionSet runner_option_table() {
  OptionSet set;
  // The set copies every text, so the strings returned by the description functions need to last
  // only until this statement ends. Runs of spaces, as in `auto   =`, shrink to one in the help.
  set.add_flag("", "include-ignored", "Run ignored and not ignored tests")
      .add_flag("", "ignored", "Run only ignored tests")
      .add_flag("", "force-run-in-process",
                "Forces tests to run in the runner's own process, even where a failing test "
                "would end the whole process")
      .add_flag("", "exclude-should-panic", "Excludes tests that are marked as expected to panic")
      .add_flag("", "test", "Run tests and not benchmarks")
      .add_flag("", "bench", "Run benchmarks instead of tests")
      .add_flag("", "list", "List all tests and benchmarks")
      .add_flag("", "fail-fast", "Don't start new tests after the first failure")
      .add_flag("h", "help", "Display this message")
      .add_value("", "logfile", "Write logs to the specified file (deprecated)", "PATH")
      .add_flag("", "no-capture",
                "don't capture stdout/stderr of each task, allow printing directly")
      .add_value("", "test-threads", "Number of threads used for running tests in parallel",
                 "n_threads")
      .add_repeatable("", "skip",
                      "Skip tests whose names contain FILTER (this flag can be used multiple "
                      "times)",
                      "FILTER")
      .add_flag("q", "quiet",
                "Display one character per test instead of one line. Alias to --format=terse")
      .add_flag("", "exact", "Exactly match filters rather than by substring")
      .add_value("", "color",
                 "Configure coloring of output:\n"
                 "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
                 "always = always colorize output;\n"
                 "never  = never colorize output;",
                 "auto|always|never")
      .add_value("", "format",
                 "Configure formatting of output:\n"
                 "pretty = Print verbose output;\n"
                 "terse  = Display one character per test;\n"
                 "json   = Output a json document;\n"
                 "junit  = Output a JUnit document",
                 "pretty|terse|json|junit")
      .add_flag("", "show-output", "Show captured stdout of successful tests")
      .add_value("Z", "",
                 "Enable the flags of unstable builds:\n"
                 "unstable-options = Allow use of experimental features",
                 "unstable-options")
      .add_flag("", "report-time", report_time_description())
      .add_flag("", "ensure-time", ensure_time_description())
      .add_flag("", "shuffle", "Run tests in random order")
      .add_value("", "shuffle-seed",
                 "Run tests in random order; seed the random number generator with SEED", "SEED");
  return set;
}

// Builds a new table on each call. `program` goes into the usage line exactly as given.
std::string help_text(std::string_view program) {
  const std::string brief = "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]";
  // The last row ends its line and closing_text opens with two line breaks, which leaves two empty
  // lines between them.
  return usage(runner_option_table(), brief) + closing_text();
}

}  // namespace gz
