// Tests of the test worker: capture, failure reports, classification and thread start.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <regex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/system_error.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/thread_label.hpp"
#include "runner/execution/worker_thread.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

TestEntry make_entry(std::string_view name, void (*function)(const void*)) {
  return test_support::function_entry(name, function, "selftest/worker_thread_test.cpp", 12, 4,
                                      TestOrigin::Unit);
}

// Runs one test as the driver would and waits for its worker.
CompletedTest run_one(const TestEntry& entry, const RunOptions& options = {}) {
  // Declared before the worker handle and so destroyed after it: the queue outlives the thread
  // that puts its result there.
  ResultQueue queue;
  std::optional<WorkerHandle> worker = start_test(0, entry, true, options, queue);
  CompletedTest result = queue.pop();
  // An ignored test, or one run on the calling thread, has no handle. For the others, joining
  // makes what the test wrote to the globals visible to the caller.
  if (worker) worker->join();
  return result;
}

// Thread numbers differ from run to run; the rest of a report does not.
std::string without_thread_id(const std::string& text) {
  // The closing quote before the number and the word after it keep other bracketed numbers in the
  // text unchanged: "'first' (412) panicked" becomes "'first' (ID) panicked".
  return std::regex_replace(text, std::regex(R"(' \(\d+\) panicked)"), "' (ID) panicked");
}

const std::string kNote =
    "note: run with `GOLDEN_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// The report of a failure at `where`, with or without the one-time note, as it is written.
std::string expected_report(std::string_view thread, const std::source_location& where,
                            std::string_view message, bool with_note) {
  // The report opens with a newline, so output that already ended its line is followed by a blank
  // one. The path goes through display_source_file because the report shows it in that form.
  return "\nthread '" + std::string(thread) + "' (ID) panicked at " +
         display_source_file(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column()) + ":\n" + std::string(message) + "\n" +
         (with_note ? kNote : "");
}

// Whether `text` is `before` followed by the report, with or without the note, which only the
// first failure of the process carries.
::testing::AssertionResult is_output_with_report(const std::string& text, std::string_view before,
                                                 std::string_view thread,
                                                 const std::source_location& where,
                                                 std::string_view message) {
  const std::string actual = without_thread_id(text);
  const std::string plain = std::string(before) + expected_report(thread, where, message, false);
  const std::string noted = std::string(before) + expected_report(thread, where, message, true);
  if (actual == plain || actual == noted) return ::testing::AssertionSuccess();
  // Prints the form without the note, so a note in the actual output is not by itself the
  // difference to look for.
  return ::testing::AssertionFailure() << "output:\n" << actual << "\nexpected:\n" << plain;
}

// --- Classification ---

struct ClassifyCase {
  const char* label;
  PanicExpectation expectation;
  TestEnding ending;
  TestOutcome expected;
};

TEST(Classify, JudgesEndingsAgainstExpectations) {
  const TestEnding returned{};
  // The three values are whether the test failed, the text it carried and the name of the thrown
  // type. The text surrounds "needle" on both sides, so a match must be by containment.
  const TestEnding failed_with_text{true, "hay needle hay", "gz::TestFailure"};
  // The quotes and the newline show that the message quotes this text in escaped form, keeping it
  // on one line.
  const TestEnding failed_other_text{true, "other \"q\"\n", "gz::TestFailure"};
  // Without a text there is nothing to search, so the type name "int" is what the message reports.
  // A plain expectation is still met by such a failure.
  const TestEnding failed_without_text{true, std::nullopt, "int"};
  const auto needle = PanicExpectation::expected_with_text("needle");
  const std::string did_not_panic = "test did not panic as expected at " +
                                    display_source_file("selftest/worker_thread_test.cpp") +
                                    ":12:4";
  const ClassifyCase cases[] = {
      {"not expected, returned", PanicExpectation::not_expected(), returned, TestOutcome::passed()},
      {"not expected, failed", PanicExpectation::not_expected(), failed_with_text,
       TestOutcome::failed()},
      {"expected, returned", PanicExpectation::expected(), returned,
       TestOutcome::failed_with_message(did_not_panic)},
      {"expected, failed without text", PanicExpectation::expected(), failed_without_text,
       TestOutcome::passed()},
      {"text, returned", needle, returned, TestOutcome::failed_with_message(did_not_panic)},
      {"text, contained", needle, failed_with_text, TestOutcome::passed()},
      {"empty text is contained in any text", PanicExpectation::expected_with_text(""),
       failed_other_text, TestOutcome::passed()},
      {"text, not contained", needle, failed_other_text,
       TestOutcome::failed_with_message("panic did not contain expected string\n"
                                        R"(      panic message: "other \"q\"\n")"
                                        "\n"
                                        R"( expected substring: "needle")")},
      {"text, payload without text", needle, failed_without_text,
       TestOutcome::failed_with_message("expected panic with string value,\n"
                                        " found non-string value: `int`\n"
                                        R"(     expected substring: "needle")")},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A null function is enough, since classify judges an ending that has already happened and
    // does not call the test.
    TestEntry entry = make_entry("t", nullptr);
    entry.should_panic = c.expectation;
    // No time options and no duration are given, which leaves the time limit out of the judgement.
    EXPECT_EQ(classify(entry, c.ending, std::nullopt, std::nullopt), c.expected);
  }
}

TEST(Classify, NoLocationWithoutSourceFile) {
  TestEntry entry = make_entry("t", nullptr);
  entry.source_file = "";
  entry.should_panic = PanicExpectation::expected();
  EXPECT_EQ(classify(entry, TestEnding{}, std::nullopt, std::nullopt),
            TestOutcome::failed_with_message("test did not panic as expected"));
}

TEST(Classify, CriticalTimeFailsOnlyPassesAndOnlyWithEnsureTime) {
  const TestEntry entry = make_entry("t", nullptr);  // Unit: critical 100 ms
  TimeOptions ensure;
  ensure.error_on_excess = true;
  TimeOptions report_only;
  // The limit itself already counts as exceeded: exactly 100 ms fails, and one tick less passes.
  const auto at_critical = std::optional<Duration>(std::chrono::milliseconds(100));
  const auto below = std::optional<Duration>(std::chrono::milliseconds(100) - Duration(1));
  const TestEnding returned{};
  const TestEnding failed{true, "x", "gz::TestFailure"};
  EXPECT_EQ(classify(entry, returned, ensure, at_critical), TestOutcome::time_limit_exceeded());
  EXPECT_EQ(classify(entry, returned, ensure, below), TestOutcome::passed());
  EXPECT_EQ(classify(entry, returned, report_only, at_critical), TestOutcome::passed());
  // A test that failed by itself keeps that outcome and is not turned into a time limit failure.
  EXPECT_EQ(classify(entry, failed, ensure, at_critical), TestOutcome::failed());
  TestEntry unknown = entry;
  unknown.origin = TestOrigin::Unknown;
  // The same 100 ms pass for an unknown origin, whose critical time is higher; 120 s reach it.
  EXPECT_EQ(classify(unknown, returned, ensure, at_critical), TestOutcome::passed());
  EXPECT_EQ(classify(unknown, returned, ensure, std::optional<Duration>(std::chrono::seconds(120))),
            TestOutcome::time_limit_exceeded());
}

// --- Running tests on workers ---

std::string g_label;
// A plain object without a lock: the worker writes it, and the test reads it only after the join
// in run_one.
std::thread::id g_thread;

void records_its_thread(const void* /*context*/) {
  g_label = current_thread_label();
  g_thread = std::this_thread::get_id();
}

void prints_on_all_three_streams(const void* /*context*/) {
  std::cout << "out1\n";
  std::cerr << "err1\n";
  std::clog << "log1\n";
  // A formatted number and a last line without a newline: the captured text must end in "out2",
  // with nothing added and no unfinished line lost.
  std::cout << "out" << 2 << std::flush;
}

TEST(WorkerThread, RunsEachTestOnAThreadNamedAfterIt) {
  const CompletedTest result = run_one(make_entry("worker_named", records_its_thread));
  EXPECT_EQ(result.outcome, TestOutcome::passed());
  EXPECT_EQ(g_label, "worker_named");
  EXPECT_NE(g_thread, std::this_thread::get_id());
  EXPECT_EQ(result.id, 0U);
  EXPECT_EQ(result.entry.name, "worker_named");
}

const void* g_context = nullptr;
void records_its_context(const void* context) {
  g_context = context;
}

TEST(WorkerThread, CallsTheFunctionWithItsEntrysContext) {
  // The addresses are compared, not the values, so the function must receive the entry's own
  // pointer.
  const int datum = 7;
  TestEntry entry = make_entry("with_context", records_its_context);
  entry.context = &datum;
  // Cleared first so that a pointer left by an earlier run cannot satisfy the check.
  g_context = nullptr;
  EXPECT_EQ(run_one(entry).outcome, TestOutcome::passed());
  EXPECT_EQ(g_context, &datum);
}

TEST(ThreadLabel, ScopeGivesBackThePreviousLabel) {
  std::string before;
  std::string inside;
  std::string after;
  // A new thread starts without a label, whatever the calling thread carries. The join at the end
  // completes the three writes before they are compared.
  std::jthread([&] {
    before = current_thread_label();
    {
      // The inner block ends the label's life before the last reading. The name is declared first
      // and therefore outlives the label.
      const std::string name = "scoped";
      const ScopedThreadLabel label(name);
      inside = current_thread_label();
    }
    after = current_thread_label();
  }).join();
  EXPECT_EQ(before, "<unnamed>");
  EXPECT_EQ(inside, "scoped");
  EXPECT_EQ(after, "<unnamed>");
}

TEST(WorkerThread, CapturesAllThreeStreamsInOrder) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The framework captures the real streams around the run, so text that escaped the worker's
  // capture would turn up in out or err.
  const CompletedTest result = run_one(make_entry("prints", prints_on_all_three_streams));
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.outcome, TestOutcome::passed());
  // The three streams share one output, so their lines keep the order in which they were written.
  EXPECT_EQ(result.output, "out1\nerr1\nlog1\nout2");
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

TEST(WorkerThread, WithoutCaptureTextGoesToTheStandardStreams) {
  RunOptions options;
  options.no_capture = true;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const CompletedTest result = run_one(make_entry("prints", prints_on_all_three_streams), options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.output, "");
  // Each real stream keeps its own order, but how the two were interleaved can no longer be told.
  EXPECT_EQ(out, "out1\nout2");
  EXPECT_EQ(err, "err1\nlog1\n");
}

std::source_location g_fail_where;

void prints_then_fails(const void* /*context*/) {
  std::cout << "before\n";
  // The position is taken here and passed to fail explicitly, so the tests can build the expected
  // report from the same line and column.
  g_fail_where = std::source_location::current();
  fail("boom\nsecond line", g_fail_where);
}

TEST(WorkerThread, FailureReportEndsTheCapturedOutput) {
  // Keeps a backtrace setting in the caller's environment from changing the report while this test
  // runs.
  const selftest::ScopedEnv no_backtrace(std::string(kBacktraceVariable), std::nullopt);
  const CompletedTest result = run_one(make_entry("worker_fails", prints_then_fails));
  EXPECT_EQ(result.outcome, TestOutcome::failed());
  EXPECT_TRUE(is_output_with_report(result.output, "before\n", "worker_fails", g_fail_where,
                                    "boom\nsecond line"));
}

TEST(WorkerThread, WithoutCaptureTheFailureReportGoesToStandardError) {
  const selftest::ScopedEnv no_backtrace(std::string(kBacktraceVariable), std::nullopt);
  RunOptions options;
  options.no_capture = true;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const CompletedTest result = run_one(make_entry("worker_fails", prints_then_fails), options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.outcome, TestOutcome::failed());
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(out, "before\n");
  // Nothing precedes the report here, because "before" went to standard output.
  EXPECT_TRUE(is_output_with_report(err, "", "worker_fails", g_fail_where, "boom\nsecond line"));
}

TEST(WorkerThread, OnlyTheFirstFailureOfTheProcessCarriesTheNote) {
  const selftest::ScopedEnv no_backtrace(std::string(kBacktraceVariable), std::nullopt);
  // The threadsafe style starts the test program anew for the checked statement. A mere fork would
  // inherit the memory of this process, including the fact that an earlier failure had already
  // written the note.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so that no earlier failure has written the note.
  EXPECT_EXIT(
      {
        const CompletedTest first = run_one(make_entry("first", prints_then_fails));
        const CompletedTest second = run_one(make_entry("second", prints_then_fails));
        const bool ok =
            without_thread_id(first.output) ==
                "before\n" + expected_report("first", g_fail_where, "boom\nsecond line", true) &&
            without_thread_id(second.output) ==
                "before\n" + expected_report("second", g_fail_where, "boom\nsecond line", false);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

void starts_a_printing_thread(const void* /*context*/) {
  std::cout << "test\n";
  CapturedThread thread([] { std::cout << "from its thread\n"; });
  // Joining before the last line is written fixes the order of the three lines and finishes the
  // thread while the test is still running.
  thread.join();
  std::cout << "test again\n";
}

TEST(WorkerThread, ThreadsStartedThroughCapturedThreadWriteIntoTheTestsOutput) {
  install_capture_guard();
  ::testing::internal::CaptureStdout();
  const CompletedTest result = run_one(make_entry("starts_thread", starts_a_printing_thread));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result.output, "test\nfrom its thread\ntest again\n");
}

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kChunks = 512;  // 32 MiB in all

std::string chunk_text(std::size_t index) {
  // 65535 equal letters and a newline make exactly one chunk. The letter moves on with each chunk
  // and returns to 'a' at index 26, so a chunk lost or swapped with its neighbour is noticed.
  return std::string(kChunk - 1, static_cast<char>('a' + index % 26)) + "\n";
}

void prints_32_mib(const void* /*context*/) {
  for (std::size_t i = 0; i < kChunks; ++i) std::cout << chunk_text(i);
}

TEST(WorkerThread, KeepsLargeOutputWhole) {
  const CompletedTest result = run_one(make_entry("large", prints_32_mib));
  // Checked first because the loop relies on it: substr throws when its start lies beyond the end
  // of a shorter output.
  ASSERT_EQ(result.output.size(), kChunk * kChunks);
  for (std::size_t i = 0; i < kChunks; ++i) {
    // Comparing by chunk makes a mismatch name its index and print 64 KiB at most, not the whole
    // 32 MiB.
    ASSERT_EQ(std::string_view(result.output).substr(i * kChunk, kChunk), chunk_text(i)) << i;
  }
}

void throws_an_int(const void* /*context*/) {
  throw 7;
}
void throws_a_runtime_error(const void* /*context*/) {
  throw std::runtime_error("boom");
}
void throws_a_c_string(const void* /*context*/) {
  throw "text thrown";
}

struct ThrowCase {
  const char* label;
  void (*function)(const void*);
  PanicExpectation expectation;
  TestOutcome expected;
  // Expected in the report whatever the outcome is, so also when the failure was wanted and the
  // test passes.
  const char* message;
};

TEST(WorkerThread, OtherThrownValuesFailWithAReportNamingThem) {
  const selftest::ScopedEnv no_backtrace(std::string(kBacktraceVariable), std::nullopt);
  // Only a thrown text or an exception's message can be searched for an expected substring. The
  // "boo" is found in "boom", while the thrown 7 is not turned into the text "7" and so cannot
  // match.
  const ThrowCase cases[] = {
      {"int", throws_an_int, PanicExpectation::not_expected(), TestOutcome::failed(),
       "test threw a non-exception value of type `int`"},
      {"exception", throws_a_runtime_error, PanicExpectation::not_expected(), TestOutcome::failed(),
       "test threw an exception of type `std::runtime_error`: boom"},
      {"c string", throws_a_c_string, PanicExpectation::not_expected(), TestOutcome::failed(),
       "test threw a non-exception value of type `const char*`: text thrown"},
      {"exception text is the payload", throws_a_runtime_error,
       PanicExpectation::expected_with_text("boo"), TestOutcome::passed(),
       "test threw an exception of type `std::runtime_error`: boom"},
      {"an int has no text", throws_an_int, PanicExpectation::expected_with_text("7"),
       TestOutcome::failed_with_message("expected panic with string value,\n"
                                        " found non-string value: `int`\n"
                                        R"(     expected substring: "7")"),
       "test threw a non-exception value of type `int`"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.label);
    TestEntry entry = make_entry("throws", c.function);
    entry.should_panic = c.expectation;
    const CompletedTest result = run_one(entry);
    EXPECT_EQ(result.outcome, c.expected);
    // The report names the test's declaration, as the thrower gave no position.
    const std::string actual = without_thread_id(result.output);
    const std::string head = "\nthread 'throws' (ID) panicked at " +
                             display_source_file("selftest/worker_thread_test.cpp") + ":12:4:\n" +
                             c.message + "\n";
    // Which case meets the first failure of the process depends on the tests run before, so the
    // report may or may not end in the note.
    EXPECT_TRUE(actual == head || actual == head + kNote) << actual;
  }
}

TEST(WorkerThread, ExpectedFailuresThroughRealTests) {
  TestEntry expected = make_entry("expected", prints_then_fails);
  // Part of the text is enough: "boom" is found in "boom\nsecond line". The next expectation,
  // "bang", is not, and the outcome then quotes both texts.
  expected.should_panic = PanicExpectation::expected_with_text("boom");
  EXPECT_EQ(run_one(expected).outcome, TestOutcome::passed());
  expected.should_panic = PanicExpectation::expected_with_text("bang");
  EXPECT_EQ(run_one(expected).outcome,
            TestOutcome::failed_with_message("panic did not contain expected string\n"
                                             R"(      panic message: "boom\nsecond line")"
                                             "\n"
                                             R"( expected substring: "bang")"));
  TestEntry returns = make_entry("returns", records_its_thread);
  returns.should_panic = PanicExpectation::expected();
  // Only the kind is compared, as the wording for a test that returns is checked in the
  // classification tests.
  EXPECT_EQ(run_one(returns).outcome.kind, TestOutcome::Kind::FailedWithMessage);
}

std::atomic<int> g_calls{0};
void counts_calls(const void* /*context*/) {
  ++g_calls;
}

TEST(WorkerThread, IgnoredTestsAreNotRun) {
  // Other tests run the same function, so the count has to start from zero here.
  g_calls = 0;
  TestEntry entry = make_entry("ignored", counts_calls);
  entry.ignored = true;
  ResultQueue queue;
  // No handle comes back, so start_test has queued the result itself; with no worker to deliver
  // it, the pop below would otherwise wait for ever.
  EXPECT_FALSE(start_test(3, entry, true, RunOptions{}, queue).has_value());
  const CompletedTest ignored = queue.pop();
  EXPECT_EQ(ignored.outcome, TestOutcome::ignored());
  EXPECT_EQ(ignored.id, 3U);
  EXPECT_EQ(ignored.output, "");
  entry.ignored = false;
  // The entry is no longer ignored, but the false in third place has the same effect: the test is
  // reported as ignored and not called.
  EXPECT_FALSE(start_test(4, entry, false, RunOptions{}, queue).has_value());
  EXPECT_EQ(queue.pop().outcome, TestOutcome::ignored());
  EXPECT_EQ(g_calls.load(), 0);
}

TEST(WorkerThread, MeasuresEveryTestThatRunsAndJudgesTheTimeOnlyWithTimeOptions) {
  TestEntry entry = make_entry("timed", counts_calls);
  EXPECT_TRUE(run_one(entry).duration.has_value());
  RunOptions report_time;
  report_time.time_options = TimeOptions{};
  // With limits of zero any duration reaches the critical time, so the test needs no sleep and
  // does not depend on the speed of the machine.
  report_time.time_options->unit =
      TimeThreshold{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
  const CompletedTest reported = run_one(entry, report_time);
  EXPECT_TRUE(reported.duration.has_value());
  // The limit is exceeded here too, but without error_on_excess the time is only reported.
  EXPECT_EQ(reported.outcome, TestOutcome::passed());
  RunOptions ensure_time = report_time;
  ensure_time.time_options->error_on_excess = true;
  EXPECT_EQ(run_one(entry, ensure_time).outcome, TestOutcome::time_limit_exceeded());
  entry.ignored = true;
  // A test that does not run has no duration, even when time options are given.
  EXPECT_FALSE(run_one(entry, report_time).duration.has_value());
}

Result<platform::Thread, platform::ThreadStartError> refuse_for_now(const std::string&, std::size_t,
                                                                    std::function<void()>) {
  // The true marks a passing shortage, which start_test answers by running the test on the calling
  // thread. The false in the function below makes the same failure final.
  return Err{platform::ThreadStartError{true, platform::system_error(11)}};
}

Result<platform::Thread, platform::ThreadStartError> refuse(const std::string&, std::size_t,
                                                            std::function<void()>) {
  return Err{platform::ThreadStartError{false, platform::system_error(1)}};
}

TEST(WorkerThread, ShortOfThreadsRunsTheTestOnTheCallingThread) {
  ResultQueue queue;
  const auto worker = start_test(0, make_entry("inline", prints_on_all_three_streams), true,
                                 RunOptions{}, queue, refuse_for_now);
  EXPECT_FALSE(worker.has_value());
  const CompletedTest result = queue.pop();
  EXPECT_EQ(result.outcome, TestOutcome::passed());
  EXPECT_EQ(result.output, "out1\nerr1\nlog1\nout2");
  // The calling thread must lose the capture once the test has ended; otherwise what it prints
  // later would still go to that test's output.
  EXPECT_EQ(current_capture_slot(), nullptr);

  start_test(1, make_entry("inline", records_its_thread), true, RunOptions{}, queue,
             refuse_for_now);
  EXPECT_EQ(queue.pop().outcome, TestOutcome::passed());
  // Equal thread ids prove that the test ran right here, since a worker would have had a different
  // one while this thread is alive.
  EXPECT_EQ(g_thread, std::this_thread::get_id());
}

TEST(WorkerThread, RefusedThreadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code and standard error of the new process are both checked. The pattern stops after
  // the prefix, because the system's own message follows it.
  EXPECT_EXIT(
      {
        ResultQueue queue;
        start_test(0, make_entry("refused", counts_calls), true, RunOptions{}, queue, refuse);
      },
      ::testing::ExitedWithCode(101), "failed to spawn thread to run test: ");
}

}  // namespace
}  // namespace gz
