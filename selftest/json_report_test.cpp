// Tests of the JSON event report and its escaping, compared whole against the expected lines.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "runner/report/json_report.hpp"
#include "runner/report/json_text.hpp"
#include "selftest/support/approved_text.hpp"
#include "selftest/support/recording_sink.hpp"
#include "selftest/support/report_script.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

using std::chrono::milliseconds;
using test_support::ignored_entry;
using test_support::named_entry;
using test_support::passes;
using test_support::play_run;
using test_support::RecordingSink;
using test_support::RunScript;

// The text opens with a line feed and holds quotes and a backslash, so the output of one failing
// test covers the escapes for all three.
constexpr std::string_view kSetupFailure =
    "\nthread 'golden_setup' (6088) panicked at tests\\golden_zib.cpp:203:5:\n"
    "setup stderr should contain 'READY:testid', got: \"\"\n";

TEST(JsonReport, NinePassingTestsOneAfterAnother) {
  RecordingSink sink;
  JsonReport report(sink, false);
  EXPECT_TRUE(play_run(report, test_support::nine_passing_in_table_order()));
  selftest::expect_approved("json_report/NinePassingTestsOneAfterAnother.txt", sink.text());
}

// A run cut short ends as every run does: a result for each test cut off, then the suite's line,
// failed even when no test was under way.
TEST(JsonReport, ARunCutShortEndsWithTheTestsCutOffAndTheSuite) {
  // The tally is filled in by hand because this test reports no results. Each test cut off adds
  // one to the failed count of the suite's line: 1 + 2 gives 3 in the first case, and with nothing
  // cut off it stays 1.
  RunTally tally;
  tally.passed = 2;
  tally.failed = 1;
  tally.ignored = 1;
  tally.filtered_out = 5;
  TestEntry list;
  list.name = "golden_list_empty";
  TestEntry setup;
  // The quotes must come out as \" in the result line, because names are escaped just as output
  // is.
  setup.name = "golden_\"setup\"";
  struct Case {
    std::vector<CutOffTest> cut_off;
    std::string expected;
  };
  const Case cases[] = {
      {{{list, milliseconds(30)}, {setup, milliseconds(40)}},
       R"({ "type": "test", "name": "golden_list_empty", "event": "failed", "reason": "interrupted by SIGINT" }
{ "type": "test", "name": "golden_\"setup\"", "event": "failed", "reason": "interrupted by SIGINT" }
{ "type": "suite", "event": "failed", "passed": 2, "failed": 3, "ignored": 1, "measured": 0, "filtered_out": 5, "exec_time": T, "reason": "interrupted by SIGINT" }
)"},
      {{},
       R"({ "type": "suite", "event": "failed", "passed": 2, "failed": 1, "ignored": 1, "measured": 0, "filtered_out": 5, "exec_time": T, "reason": "interrupted by SIGINT" }
)"},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    JsonReport report(sink, false);
    // The 9 shows up only in the started line. The closing counts come from the tally and the
    // tests cut off, and need not add up to it.
    ASSERT_TRUE(report.run_start(9, std::nullopt));
    ASSERT_TRUE(report.run_cut_short(tally, c.cut_off, "interrupted by SIGINT"));
    // run_cut_short is given no duration, so the elapsed time cannot be known beforehand. Putting
    // T in place of the number lets the rest of the text be compared exactly.
    const std::string text = std::regex_replace(
        sink.text(), std::regex(R"re("exec_time": [0-9.]+)re"), R"("exec_time": T)");
    EXPECT_EQ(text,
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9 }\n" + c.expected);
  }
}

TEST(JsonReport, FailedTestCarriesItsOutputAndTheSuiteFails) {
  RecordingSink sink;
  JsonReport report(sink, false);
  RunScript script = test_support::nine_passing_in_table_order();
  // Index 5 is golden_setup in table order. One failure is enough to make play_run return false,
  // and the suite's line then counts 8 passed and 1 failed.
  script.results[5].outcome = TestOutcome::failed();
  script.results[5].output = kSetupFailure;
  EXPECT_FALSE(play_run(report, script));
  const std::string text = sink.text();
  // Inside the raw string \n is a backslash and a letter, so only escaped output matches. The real
  // line break at its end checks that the object closes the line.
  EXPECT_NE(
      text.find(
          R"({ "type": "test", "name": "golden_setup", "event": "failed", "stdout": "\nthread 'golden_setup' (6088) panicked at tests\\golden_zib.cpp:203:5:\nsetup stderr should contain 'READY:testid', got: \"\"\n" }
)"),
      std::string::npos);
  EXPECT_TRUE(text.ends_with(
      R"({ "type": "suite", "event": "failed", "passed": 8, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": 1.25 }
)"));
}

TEST(JsonReport, ResultLinesByOutcome) {
  RecordingSink sink;
  JsonReport report(sink, false);
  RunScript script{.filtered_out = 2, .shuffle_seed = 42, .run_duration = milliseconds(3000)};
  script.results = passes({"a_passes", "b_quiet_failure", "c_message", "d_ignored", "e_slow",
                           "f_ignored_with_reason", "g_prints"});
  // The durations span several magnitudes: 42,100 microseconds is 0.0421 s, and the 150
  // nanoseconds below are 0.00000015 s, which default floating-point formatting would write with
  // an exponent.
  script.results[0].duration = std::chrono::microseconds(42'100);
  script.results[1].outcome = TestOutcome::failed();
  script.results[2].outcome = TestOutcome::failed_with_message("did not \"panic\"\n");
  script.results[2].output = "out\x01\x0B";
  script.results[2].duration = std::chrono::nanoseconds(150);
  // The entry is replaced as well as the outcome, because the reason for ignoring a test is held
  // by the entry, as index 5 shows with its backslash.
  script.results[3].entry = ignored_entry("d_ignored");
  script.results[3].outcome = TestOutcome::ignored();
  script.results[4].outcome = TestOutcome::time_limit_exceeded();
  script.results[4].output = "slow\n";
  script.results[4].duration = std::chrono::seconds(2);
  script.results[5].entry = ignored_entry("f_ignored_with_reason", "needs a \\ network");
  script.results[5].outcome = TestOutcome::ignored();
  script.results[6].output = "printed but passed\n";
  EXPECT_FALSE(play_run(report, script));
  selftest::expect_approved("json_report/ResultLinesByOutcome.txt", sink.text());
}

TEST(JsonReport, ShowOutputAddsThePassingTestsOutput) {
  RecordingSink sink;
  JsonReport report(sink, true);
  RunScript script{.results = passes({"quiet", "prints"})};
  // The two-byte character and the slash must pass through unchanged; only the line feed is
  // escaped.
  script.results[1].output = "hello/w\xC3\xB6rld\n";
  EXPECT_TRUE(play_run(report, script));
  // Even with output switched on, a test that printed nothing gets no "stdout" key.
  EXPECT_NE(sink.text().find("{ \"type\": \"test\", \"name\": \"quiet\", \"event\": \"ok\" }\n"),
            std::string::npos);
  EXPECT_NE(sink.text().find("{ \"type\": \"test\", \"name\": \"prints\", \"event\": \"ok\", "
                             "\"stdout\": \"hello/w\xC3\xB6rld\\n\" }\n"),
            std::string::npos);
}

TEST(JsonReport, EverythingFilteredOut) {
  RecordingSink sink;
  JsonReport report(sink, false);
  // A run with no tests succeeds. The 9 filtered out are missing from test_count and appear only
  // in the suite's closing line.
  EXPECT_TRUE(play_run(report, RunScript{.filtered_out = 9}));
  EXPECT_EQ(sink.text(), R"({ "type": "suite", "event": "started", "test_count": 0 }
{ "type": "suite", "event": "ok", "passed": 0, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 9, "exec_time": 0 }
)");
}

TEST(JsonReport, TimeoutAndBenchLines) {
  RecordingSink sink;
  JsonReport report(sink, false);
  const TestEntry slow = named_entry("slow");
  ASSERT_TRUE(report.test_timeout(slow).has_value());
  RunTally tally;
  // A rate of 0 leaves the "mib_per_second" key out, as bench_a shows; bench_b has 512 and gets
  // the key. The duration, message and output passed with bench_a do not appear in its line
  // either.
  const BenchFigures figures{.median = 1234.5, .deviation = 20, .sum = 0, .mib_per_second = 0};
  ASSERT_TRUE(report
                  .test_result(named_entry("bench_a"),
                               TestOutcome::benchmarked(figures, "1234 ns/iter"),
                               std::chrono::seconds(1), "ignored output", tally)
                  .has_value());
  BenchFigures with_rate = figures;
  with_rate.mib_per_second = 512;
  ASSERT_TRUE(report
                  .test_result(named_entry("bench_b"), TestOutcome::benchmarked(with_rate, ""),
                               std::nullopt, "", tally)
                  .has_value());
  EXPECT_EQ(sink.text(), R"({ "type": "test", "event": "timeout", "name": "slow" }
{ "type": "bench", "name": "bench_a", "median": 1234.5, "deviation": 20 }
{ "type": "bench", "name": "bench_b", "median": 1234.5, "deviation": 20, "mib_per_second": 512 }
)");
}

TEST(JsonReport, EachLineIsOneWrite) {
  RecordingSink sink;
  JsonReport report(sink, false);
  // Writes count from 0, so the started line goes out and the next write is refused. If the report
  // wrote a line in several pieces, this would leave part of the first line in the sink.
  sink.fail_from(1);
  ASSERT_TRUE(report.run_start(1, std::nullopt).has_value());
  const auto refused = report.test_start(named_entry("a"));
  // This has to stop the test on an unexpected success, because error() is read next.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, std::errc::broken_pipe);
  // The first line is whole; nothing of the second was written.
  EXPECT_EQ(sink.text(), "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n");
}

TEST(JsonText, InvalidUtf8BecomesTheReplacementCharacterBeforeEscaping) {
  // The stray 0xFF and the cut-off two-byte sequence at the end each become one U+FFFD (EF BF BD),
  // while the quote between them is still escaped. The valid three-byte character in the next
  // check keeps its bytes.
  EXPECT_EQ(json_text("a\xFF\"b\xC3"), "a\xEF\xBF\xBD\\\"b\xEF\xBF\xBD");
  EXPECT_EQ(json_text("\xE2\x9C\x93\n"), "\xE2\x9C\x93\\n");
}

}  // namespace
}  // namespace gz
