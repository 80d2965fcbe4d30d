// Tests of the terse console report, compared whole against the expected console text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runner/report/terse_report.hpp"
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

// Feeds scripted results to a TerseReport and compares the exact text a RecordingSink received, so
// one blank line or space more or less fails a test. Where the whole run matters, play_run drives
// the report from a RunScript and comes back false when a scripted result failed. Where the text
// in the middle of a run matters, the tests call run_start, test_result and test_timeout
// themselves, with run_start first because its total is the right-hand side of the progress count.
// Colours appear in the recorded text as tags such as <fg 1>.
const ConsoleReportSettings kParallel{.multithreaded = true};

TEST(TerseReport, RunWithOneFailureFinishingSecond) {
  RecordingSink sink;
  TerseReport report(sink, kParallel);
  EXPECT_FALSE(play_run(report, test_support::stop_all_failing_second(milliseconds(1310))));
  selftest::expect_approved("terse_report/RunWithOneFailureFinishingSecond.txt", sink.text());
}

TEST(TerseReport, EightySevenMarksFillALine) {
  RecordingSink sink;
  TerseReport report(sink, kParallel);
  const TestEntry pass = named_entry("golden_setup");
  // Handed over unchanged with each result, yet the progress still reads 87 and then 88: the
  // report counts finished results itself and does not take the number from the tally.
  RunTally tally;
  ASSERT_TRUE(report.run_start(200, std::nullopt));
  // One pass more than a line holds. The 87th mark fills the line, which ends in " 87/200", and
  // the 88th stands alone on the next one.
  for (int i = 0; i < 88; ++i) {
    ASSERT_TRUE(report.test_result(pass, TestOutcome::passed(), std::nullopt, "", tally));
  }
  // The lone 88th mark is still on the line, so " 88/200" closes it before the name is written.
  // The failing test is not yet in that count.
  ASSERT_TRUE(
      report.test_result(named_entry("golden_stop_all"), TestOutcome::failed(), {}, "", tally));
  ASSERT_TRUE(report.test_result(pass, TestOutcome::passed(), std::nullopt, "", tally));
  EXPECT_EQ(sink.text(), "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n. 88/200\n" +
                             "golden_stop_all --- FAILED\n.");
}

TEST(TerseReport, ProgressBeforeAFailureOnlyWhenMarksStandOnTheLine) {
  RecordingSink sink;
  TerseReport report(sink, kParallel);
  RunScript script{.results = passes({"a", "b", "c", "d", "e"})};
  // The three failures meet different lines: the first comes before any mark, the fourth follows
  // the marks of b and c, and the fifth comes straight after another failure's line. Only the
  // fourth has marks to close with a count.
  script.results[0].outcome = TestOutcome::failed();
  script.results[3].outcome = TestOutcome::failed_with_message("no panic");
  script.results[4].outcome = TestOutcome::time_limit_exceeded();
  EXPECT_FALSE(play_run(report, script));
  selftest::expect_approved("terse_report/ProgressBeforeAFailureOnlyWhenMarksStandOnTheLine.txt",
                            sink.text());
}

TEST(TerseReport, TimeLimitFailuresAreCountedButNotListed) {
  RecordingSink sink;
  TerseReport report(sink, {.multithreaded = true, .time_options = TimeOptions{}});
  RunScript script{.results = passes({"golden_setup", "golden_deliver"}),
                   .run_duration = milliseconds(2000)};
  // This failure counts in the summary's "1 failed", but neither its name nor its output "slow"
  // appears, so both failures blocks stay empty. The durations are not shown beside the tests
  // either, although time options are set.
  script.results[0].outcome = TestOutcome::time_limit_exceeded();
  script.results[0].output = "slow\n";
  script.results[0].duration = milliseconds(1500);
  script.results[1].duration = milliseconds(1);
  EXPECT_FALSE(play_run(report, script));
  EXPECT_EQ(sink.text(), R"(
running 2 tests
golden_setup --- FAILED
.
failures:

failures:

test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 2.00s

)");
}

TEST(TerseReport, LongRunningLineLeavesTheMarkCountAlone) {
  RecordingSink sink;
  TerseReport report(sink, kParallel);
  const TestEntry pass = named_entry("golden_setup");
  ASSERT_TRUE(report.run_start(5, std::nullopt));
  ASSERT_TRUE(report.test_result(pass, TestOutcome::passed(), std::nullopt, "", {}));
  ASSERT_TRUE(report.test_result(pass, TestOutcome::passed(), std::nullopt, "", {}));
  // The notice is written right behind the two marks and ends the line itself. The next pass
  // therefore starts a new line, and the failure after it still finds the count at 3/5: the notice
  // adds nothing to it.
  ASSERT_TRUE(report.test_timeout(named_entry("golden_deliver")));
  ASSERT_TRUE(report.test_result(pass, TestOutcome::passed(), std::nullopt, "", {}));
  ASSERT_TRUE(report.test_result(named_entry("golden_deliver"), TestOutcome::failed(), std::nullopt,
                                 "", {}));
  EXPECT_EQ(sink.text(), R"(
running 5 tests
..test golden_deliver has been running for over 60 seconds
. 3/5
golden_deliver --- FAILED
)");
}

TEST(TerseReport, ColoursMarksAndFailureWord) {
  RecordingSink sink;
  TerseReport report(sink, {.use_color = true});
  // The 5 ms are 0.005 s, which two decimals show as 0.01s in the summary.
  RunScript script{.results = passes({"a", "b", "c"}), .run_duration = milliseconds(5)};
  script.results[1].entry = ignored_entry("b");
  script.results[1].outcome = TestOutcome::ignored();
  script.results[2].outcome = TestOutcome::failed();
  EXPECT_FALSE(play_run(report, script));
  // Only the marks and the word FAILED are coloured; the progress count and the test's name stay
  // plain. The blank line before "failures:" comes from the failure line having ended itself,
  // whereas after a bare mark the same newline merely ends the line of marks.
  EXPECT_EQ(sink.text(), R"(
running 3 tests
<fg 2>.<reset><fg 3>i<reset> 2/3
c --- <fg 1>FAILED<reset>

failures:

failures:
    c

test result: <fg 1>FAILED<reset>. 1 passed; 1 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.01s

)");
  // Text left in a buffer would be missing from the console, so the end of the run must have
  // flushed everything.
  EXPECT_EQ(sink.unflushed(), "");
}

TEST(TerseReport, LoneIgnoredTestWithMessageIsNamedAfterTheSummary) {
  RecordingSink sink;
  TerseReport report(sink, kParallel);
  RunScript script{.filtered_out = 8, .results = passes({"golden_setup"})};
  // An ignored test is no failure, so the run succeeds. Its message comes after the summary, and
  // the eight filtered-out tests do not stop this one from counting as alone.
  script.results[0].entry = ignored_entry("golden_setup", "needs a network");
  script.results[0].outcome = TestOutcome::ignored();
  EXPECT_TRUE(play_run(report, script));
  EXPECT_EQ(sink.text(), R"(
running 1 test
i
test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 8 filtered out; finished in 0.00s

test: golden_setup, ignore_message: needs a network

)");
}

TEST(TerseReport, IgnoreMessageLineNeedsALoneTestThatWasIgnoredWithAMessage) {
  // Each case breaks one condition and keeps the other: two tests of which the first has a
  // message, and one test without a message.
  const struct {
    std::string_view label;
    RunScript script;
  } cases[] = {
      {"two tests", {.results = passes({"a", "b"})}},
      {"no message", {.results = passes({"a"})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RunScript script = c.script;
    // The label also selects the entry, so rewording "no message" in the table would give that
    // case a message and make it fail.
    script.results[0].entry =
        c.label == "no message" ? ignored_entry("a") : ignored_entry("a", "needs a network");
    script.results[0].outcome = TestOutcome::ignored();
    RecordingSink sink;
    TerseReport report(sink, kParallel);
    EXPECT_TRUE(play_run(report, script));
    EXPECT_EQ(sink.text().find("ignore_message"), std::string::npos);
  }
}

TEST(TerseReport, ShowOutputListsSuccessesLikeThePrettyReport) {
  RecordingSink sink;
  TerseReport report(sink, {.multithreaded = true, .show_output = true});
  RunScript script{.results = passes({"golden_setup", "golden_deliver"})};
  // There is no newline at the end, so the expected text shows the report supplying one. The test
  // without output gets no block of its own but is still named in the list, which is in name order
  // and not in the order of the run.
  script.results[1].output = "hi";
  EXPECT_TRUE(play_run(report, script));
  EXPECT_EQ(sink.text(), R"(
running 2 tests
..
successes:

---- golden_deliver stdout ----
hi

successes:
    golden_deliver
    golden_setup

test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s

)");
}

TEST(TerseReport, SingleThreadedRunWritesNoLabels) {
  RecordingSink sink;
  TerseReport report(sink, {});
  ASSERT_TRUE(report.test_start(named_entry("golden_setup")));
  EXPECT_EQ(sink.text(), "");
}

TEST(TerseReport, AFailedWriteIsReturned) {
  RecordingSink sink;
  // Chosen so that run_start still gets through and the first mark is what fails. If run_start
  // came to write more often, its own assertion would fail first.
  sink.fail_from(2);
  TerseReport report(sink, kParallel);
  ASSERT_TRUE(report.run_start(3, std::nullopt));
  const Written written =
      report.test_result(named_entry("a"), TestOutcome::passed(), std::nullopt, "", {});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, std::errc::broken_pipe);
}

TEST(TerseReport, ListingWritesOnlyTheNames) {
  RecordingSink sink;
  TerseReport report(sink, {});
  // The start and the finish of the discovery write nothing here, so the counts given to
  // discovery_finish do not show up in the text.
  ASSERT_TRUE(report.discovery_start());
  ASSERT_TRUE(report.test_discovered(named_entry("golden_deliver"), "test"));
  ASSERT_TRUE(report.test_discovered(named_entry("golden_setup"), "test"));
  ASSERT_TRUE(report.discovery_finish({.tests = 2, .benchmarks = 0, .ignored = 0}));
  EXPECT_EQ(sink.text(), "golden_deliver: test\ngolden_setup: test\n");
}

}  // namespace
}  // namespace gz
