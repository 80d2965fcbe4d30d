// Tests of the pretty console report, compared whole against the expected console text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runner/report/pretty_report.hpp"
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
using test_support::ScriptedResult;

// With several test threads the report writes a test's whole line when its result arrives, and
// nothing when it starts.
const ConsoleReportSettings kParallel{.multithreaded = true};

TEST(PrettyReport, ParallelRunOfNinePassingTests) {
  RecordingSink sink;
  PrettyReport report(sink, kParallel);
  // play_run feeds this script to the report: the results in this order, then the end of the run.
  // The 1250 ms appear as 1.25s in the last line.
  RunScript script{
      .results =
          passes({"golden_list_empty", "golden_unknown_cmd", "golden_stop_nonexistent",
                  "golden_cleanup_session_empty", "golden_session_resume_empty", "golden_setup",
                  "golden_deliver_no_target", "golden_stop_all", "golden_deliver"}),
      .run_duration = milliseconds(1250)};
  EXPECT_TRUE(play_run(report, script));
  // The raw string starts with a line feed right after its parenthesis. It stands for the blank
  // line that the report writes before the start line, so it must stay.
  EXPECT_EQ(sink.text(), R"(
running 9 tests
test golden_list_empty ... ok
test golden_unknown_cmd ... ok
test golden_stop_nonexistent ... ok
test golden_cleanup_session_empty ... ok
test golden_session_resume_empty ... ok
test golden_setup ... ok
test golden_deliver_no_target ... ok
test golden_stop_all ... ok
test golden_deliver ... ok

test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.25s

)");
}

TEST(PrettyReport, ParallelRunWithOneFailureShowsItsOutputAndName) {
  RecordingSink sink;
  PrettyReport report(sink, kParallel);
  EXPECT_FALSE(play_run(report, test_support::stop_all_failing_second(milliseconds(1309))));
  selftest::expect_approved("pretty_report/ParallelRunWithOneFailureShowsItsOutputAndName.txt",
                            sink.text());
}

TEST(PrettyReport, ColoursOnlyTheResultWordsAndTheVerdict) {
  RecordingSink sink;
  PrettyReport report(sink, {.use_color = true, .multithreaded = true});
  RunScript script{.filtered_out = 4,
                   .results = passes({"golden_setup", "golden_stop_all", "golden_deliver",
                                      "golden_list_empty", "golden_unknown_cmd"}),
                   .run_duration = milliseconds(20)};
  script.results[1].outcome = TestOutcome::failed_with_message("test did not panic as expected");
  script.results[2].entry = ignored_entry("golden_deliver");
  script.results[2].outcome = TestOutcome::ignored();
  script.results[3].entry = ignored_entry("golden_list_empty", "needs a network");
  script.results[3].outcome = TestOutcome::ignored();
  script.results[4].outcome = TestOutcome::time_limit_exceeded();
  EXPECT_FALSE(play_run(report, script));
  selftest::expect_approved("pretty_report/ColoursOnlyTheResultWordsAndTheVerdict.txt",
                            sink.text());
}

TEST(PrettyReport, SingleThreadedRunWritesTheLabelWhenTheTestStarts) {
  RecordingSink sink;
  // Default settings mean one test at a time, so the label can be written at the start and the
  // result word added to the same line later.
  PrettyReport report(sink, {});
  const TestEntry entry = named_entry("golden_setup");
  ASSERT_TRUE(report.run_start(1, std::nullopt));
  ASSERT_TRUE(report.test_start(entry));
  EXPECT_EQ(sink.text(), "\nrunning 1 test\ntest golden_setup ... ");
  // The label has no line feed, so a line-buffered console might hold it back. The flush makes the
  // name of the running test visible while it runs.
  EXPECT_EQ(sink.unflushed(), "");
  // The label's line is still open, so the notice continues it and ends it with a line feed. The
  // result that follows writes just its word, ok, on a line of its own and does not repeat the
  // label.
  ASSERT_TRUE(report.test_timeout(entry));
  ASSERT_TRUE(report.test_result(entry, TestOutcome::passed(), std::nullopt, "", RunTally{}));
  EXPECT_EQ(sink.text(), R"(
running 1 test
test golden_setup ... test golden_setup has been running for over 60 seconds
ok
)");
}

TEST(PrettyReport, LongRunningWarningSaysTheSetInterval) {
  RecordingSink sink;
  PrettyReport report(sink,
                      {.multithreaded = true, .long_running_after = std::chrono::seconds(90)});
  ASSERT_TRUE(report.test_timeout(named_entry("golden_setup")));
  EXPECT_EQ(sink.text(), "test golden_setup has been running for over 90 seconds\n");
}

TEST(PrettyReport, ParallelRunWritesNothingAtTestStart) {
  RecordingSink sink;
  PrettyReport report(sink, kParallel);
  // A label written now could be separated from its result by the lines of other tests, so it has
  // to wait for the result.
  ASSERT_TRUE(report.test_start(named_entry("golden_setup")));
  EXPECT_EQ(sink.text(), "");
}

TEST(PrettyReport, StartLineNamesCountAndSeed) {
  // The cases cover the plural, where 1 alone takes the singular and 0 does not, and the seed,
  // which is shown when there is one. The last seed is 2^64 - 1, the largest value of its type,
  // and would come out as -1 if printed as signed.
  const struct {
    std::size_t count;
    std::optional<std::uint64_t> seed;
    std::string_view expected;
  } cases[] = {
      {0, std::nullopt, "\nrunning 0 tests\n"},
      {1, std::nullopt, "\nrunning 1 test\n"},
      {9, 42, "\nrunning 9 tests (shuffle seed: 42)\n"},
      {2, 18446744073709551615u, "\nrunning 2 tests (shuffle seed: 18446744073709551615)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new sink in each round, since the text would otherwise pile up from case to case.
    RecordingSink sink;
    PrettyReport report(sink, kParallel);
    ASSERT_TRUE(report.run_start(c.count, c.seed));
    EXPECT_EQ(sink.text(), c.expected);
  }
}

TEST(PrettyReport, RunWithEveryTestFilteredOut) {
  RecordingSink sink;
  PrettyReport report(sink, kParallel);
  // A run without tests counts as passed. The 4 ms round down to 0.00s.
  EXPECT_TRUE(play_run(report, {.filtered_out = 9, .run_duration = milliseconds(4)}));
  EXPECT_EQ(sink.text(), R"(
running 0 tests

test result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; finished in 0.00s

)");
}

TEST(PrettyReport, LabelSaysHowTheTestIsJudged) {
  TestEntry should_panic = named_entry("a");
  should_panic.should_panic = PanicExpectation::expected();
  TestEntry with_text = named_entry("b");
  // The expected text does not show in the label, which is the same as without one.
  with_text.should_panic = PanicExpectation::expected_with_text("boom");
  TestEntry compile_fail = named_entry("c");
  compile_fail.compile_fail = true;
  TestEntry no_run = named_entry("d");
  no_run.no_run = true;
  TestEntry ignored_should_panic = ignored_entry("e");
  // Being ignored wins over the way of judging: the expected label is plain, without the should
  // panic suffix.
  ignored_should_panic.should_panic = PanicExpectation::expected();
  TestEntry bench = named_entry("f");
  bench.kind = TestKind::Benchmark;

  RecordingSink sink;
  // Benchmark names are padded to this width: f gets three spaces, then the usual separator. The
  // settings are single-threaded, so test_start writes the labels, and they run together because
  // no result follows them.
  PrettyReport report(sink, {.bench_name_width = 4});
  for (const TestEntry* entry :
       {&should_panic, &with_text, &compile_fail, &no_run, &ignored_should_panic, &bench}) {
    ASSERT_TRUE(report.test_start(*entry));
  }
  EXPECT_EQ(sink.text(),
            "test a - should panic ... test b - should panic ... test c - compile fail ... "
            "test d - compile ... test e ... test f    ... ");
}

// The thresholds are inclusive: exactly 500 ms already warns and exactly 1000 ms is already
// critical, while 499 ms gets no colour. The same duration is judged by the entry's origin, so
// 59.999 s is still uncoloured for the unknown one.
TEST(PrettyReport, TimeAnnotationIsColouredByTheOriginsThresholds) {
  TestEntry integration = named_entry("golden_setup");
  integration.origin = TestOrigin::Integration;             // warn 500 ms, critical 1000 ms
  const TestEntry unknown = named_entry("golden_deliver");  // warn 60 s, critical 120 s
  const struct {
    // A reference, so the entries above must outlive the table.
    const TestEntry& entry;
    Duration duration;
    std::string_view coloured;
    std::string_view plain;
  } cases[] = {
      {integration, milliseconds(1000), "<fg 1> <1.000s><reset>", " <1.000s>"},
      {integration, milliseconds(500), "<fg 3> <0.500s><reset>", " <0.500s>"},
      {integration, milliseconds(499), " <0.499s>", " <0.499s>"},
      {unknown, milliseconds(119'999), "<fg 3> <119.999s><reset>", " <119.999s>"},
      {unknown, milliseconds(59'999), " <59.999s>", " <59.999s>"},
  };
  for (const auto& c : cases) {
    for (const bool colour : {true, false}) {
      SCOPED_TRACE(std::string(c.coloured) + (colour ? " coloured" : " plain"));
      RecordingSink sink;
      PrettyReport report(
          sink, {.use_color = colour, .multithreaded = true, .time_options = TimeOptions{}});
      ASSERT_TRUE(report.test_result(c.entry, TestOutcome::passed(), c.duration, "", RunTally{}));
      const std::string word = colour ? "<fg 2>ok<reset>" : "ok";
      // The colour encloses the space before the time as well. Without colour the annotation
      // stays, and just the markers go.
      EXPECT_EQ(sink.text(), "test " + std::string(c.entry.name) + " ... " + word +
                                 std::string(colour ? c.coloured : c.plain) + "\n");
    }
  }
}

TEST(PrettyReport, NoTimeAnnotationWithoutTimeOptionsOrDuration) {
  RecordingSink sink;
  // The time needs both the options and a measured duration; each of the two reports lacks one of
  // them. Both write to the same sink, so the final text holds a line from each.
  PrettyReport timed(sink, {.multithreaded = true, .time_options = TimeOptions{}});
  ASSERT_TRUE(timed.test_result(named_entry("a"), TestOutcome::passed(), std::nullopt, "", {}));
  PrettyReport untimed(sink, kParallel);
  ASSERT_TRUE(untimed.test_result(named_entry("b"), TestOutcome::passed(), milliseconds(42), "",
                                  RunTally{}));
  EXPECT_EQ(sink.text(), "test a ... ok\ntest b ... ok\n");
}

TEST(PrettyReport, SectionsSortNamesButKeepBlocksInArrivalOrder) {
  RecordingSink sink;
  PrettyReport report(sink, {.multithreaded = true, .show_output = true});
  RunScript script{.results = passes({"golden_stop_all", "golden_deliver_no_target", "golden_setup",
                                      "golden_deliver", "golden_list_empty"}),
                   .run_duration = milliseconds(1000)};
  script.results[0].output = "said hello\n";
  script.results[1].outcome = TestOutcome::failed();
  script.results[1].output = "bad \xff byte\n";
  script.results[2].outcome = TestOutcome::failed();  // failed with nothing captured
  script.results[3].outcome = TestOutcome::failed();
  script.results[3].output = "first failure\n";
  EXPECT_FALSE(play_run(report, script));
  selftest::expect_approved("pretty_report/SectionsSortNamesButKeepBlocksInArrivalOrder.txt",
                            sink.text());
}

TEST(PrettyReport, SectionsWithoutAnyOutputHaveNoBlocks) {
  RecordingSink sink;
  PrettyReport report(sink, {.multithreaded = true, .show_output = true});
  RunScript script{.results = passes({"golden_setup", "golden_deliver", "golden_stop_all"})};
  script.results[2].outcome = TestOutcome::failed();
  EXPECT_FALSE(play_run(report, script));
  selftest::expect_approved("pretty_report/SectionsWithoutAnyOutputHaveNoBlocks.txt", sink.text());
}

TEST(PrettyReport, EveryPieceIsFlushed) {
  RecordingSink sink;
  // Colour, output and times are all switched on, so that as many kinds of piece as possible get
  // written. Each call is checked by itself, because a later flush would hide a missing one.
  PrettyReport report(sink,
                      {.use_color = true, .show_output = true, .time_options = TimeOptions{}});
  const TestEntry entry = named_entry("golden_setup");
  RunTally tally;
  ASSERT_TRUE(report.run_start(1, 7));
  EXPECT_EQ(sink.unflushed(), "");
  ASSERT_TRUE(report.test_start(entry));
  EXPECT_EQ(sink.unflushed(), "");
  ASSERT_TRUE(report.test_timeout(entry));
  EXPECT_EQ(sink.unflushed(), "");
  ASSERT_TRUE(report.test_result(entry, TestOutcome::failed(), milliseconds(200), "x", tally));
  EXPECT_EQ(sink.unflushed(), "");
  // Recorded before run_finish, so that the end of the run has a failures section with a block to
  // write and flush.
  tally.record(entry, TestOutcome::failed(), "x");
  ASSERT_TRUE(report.run_finish(tally, milliseconds(300)));
  EXPECT_EQ(sink.unflushed(), "");
}

TEST(PrettyReport, AFailedWriteStopsTheOperationWithItsError) {
  const TestEntry entry = named_entry("golden_setup");
  // Fail each operation of one result in turn: label write, its flush, colour, word, reset,
  // flush, line feed, flush.
  for (std::size_t failing = 0; failing < 8; ++failing) {
    SCOPED_TRACE(failing);
    RecordingSink sink;
    sink.fail_from(failing);
    PrettyReport report(sink, {.use_color = true, .multithreaded = true});
    const Written written = report.test_result(entry, TestOutcome::passed(), std::nullopt, "", {});
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, std::errc::broken_pipe);
  }
  RecordingSink sink;
  sink.fail_from(3);
  PrettyReport report(sink, kParallel);
  RunTally tally;
  tally.record(entry, TestOutcome::failed(), "output");
  const Written finished = report.run_finish(tally, milliseconds(1));
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(sink.text(), "\nfailures:\n\n");  // what was written before the failure stays
}

TEST(PrettyReport, ListingWritesNamesThenTheCountLine) {
  RecordingSink sink;
  PrettyReport report(sink, {.use_color = true});
  // Colour is on, but the listing is expected without any markers.
  ASSERT_TRUE(report.discovery_start());
  ASSERT_TRUE(report.test_discovered(named_entry("golden_setup"), "test"));
  ASSERT_TRUE(report.discovery_finish({.tests = 1, .benchmarks = 0, .ignored = 0}));
  EXPECT_EQ(sink.text(), "golden_setup: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(sink.unflushed(), "");

  RecordingSink empty_sink;
  PrettyReport empty(empty_sink, {});
  ASSERT_TRUE(empty.discovery_start());
  // With nothing found, the blank line before the counts is left out.
  ASSERT_TRUE(empty.discovery_finish({}));
  EXPECT_EQ(empty_sink.text(), "0 tests, 0 benchmarks\n");

  RecordingSink many_sink;
  PrettyReport many(many_sink, {});
  // No test was announced here, yet the blank line is written: it depends on the counts passed in,
  // not on the names listed before. The ignored count does not appear in the line.
  ASSERT_TRUE(many.discovery_finish({.tests = 9, .benchmarks = 2, .ignored = 1}));
  EXPECT_EQ(many_sink.text(), "\n9 tests, 2 benchmarks\n");
}

}  // namespace
}  // namespace gz
