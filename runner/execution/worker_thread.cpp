// Running, capturing and judging one test.
#include "runner/execution/worker_thread.hpp"

#include <chrono>
#include <exception>
#include <new>
#include <thread>

#include "common/error.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/failure_payload.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/thread_label.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/quoted_text.hpp"

namespace gz {
namespace {

// How often, and how far apart, a worker that had no memory for its test's result tries to hand
// over a short one instead: about five seconds in all.
constexpr int kOutOfMemoryAttempts = 500;
constexpr std::chrono::milliseconds kOutOfMemoryPause{10};

// Everything a worker needs, owned by it, so that it depends on nothing the runner may drop.
struct TestJob {
  std::size_t id = 0;
  TestEntry entry;
  bool capture = true;
  std::optional<TimeOptions> time_options;
  ResultQueue* queue = nullptr;
};

SourcePosition declaration_of(const TestEntry& entry) {
  return SourcePosition{entry.source_file, entry.start_line, entry.start_column};
}

std::string location_suffix(const TestEntry& entry) {
  if (entry.source_file.empty()) return {};
  return " at " + display_source_file(entry.source_file) + ":" + std::to_string(entry.start_line) +
         ":" + std::to_string(entry.start_column);
}

TestEnding call_test_function(const TestEntry& entry) {
  try {
    entry.function(entry.context);
    return TestEnding{};
  } catch (...) {
    const std::exception_ptr thrown = std::current_exception();
    if (thrown == nullptr) return TestEnding{true, std::nullopt, "unknown type"};
    FailurePayload payload = failure_payload(thrown);
    // Only TestFailure writes its own report; anything else thrown is reported here, on the
    // failing thread and into its captured output, as a failed check would be.
    if (!payload.reported) write_failure_report(payload.report_message, declaration_of(entry));
    return TestEnding{true, std::move(payload.text), std::move(payload.type_name)};
  }
}

CompletedTest run_test(const TestJob& job) {
  const auto buffer = std::make_shared<CapturedOutput>();
  TestEnding ending;
  Duration elapsed{};
  {
    std::optional<ScopedCaptureSlot> capture;
    if (job.capture) capture.emplace(buffer);
    set_current_test_position(declaration_of(job.entry));
    const auto start = std::chrono::steady_clock::now();
    ending = call_test_function(job.entry);
    elapsed = std::chrono::steady_clock::now() - start;
    set_current_test_position(std::nullopt);
  }
  TestOutcome outcome = classify(job.entry, ending, job.time_options, elapsed);
  return CompletedTest{job.id, job.entry, std::move(outcome), elapsed, buffer->take()};
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

TestOutcome judge_expectation(const TestEntry& entry, const TestEnding& ending) {
  const PanicExpectation& expectation = entry.should_panic;
  switch (expectation.kind) {
    case PanicExpectation::Kind::NotExpected:
      return ending.failed ? TestOutcome::failed() : TestOutcome::passed();
    case PanicExpectation::Kind::Expected:
      break;
    case PanicExpectation::Kind::ExpectedWithText:
      if (!ending.failed) break;
      if (!ending.text) {
        return TestOutcome::failed_with_message(
            "expected panic with string value,\n found non-string value: `" + ending.type_name +
            "`\n     expected substring: " + quoted_text(expectation.text));
      }
      if (contains(*ending.text, expectation.text)) return TestOutcome::passed();
      return TestOutcome::failed_with_message(
          "panic did not contain expected string\n      panic message: " +
          quoted_text(*ending.text) + "\n expected substring: " + quoted_text(expectation.text));
  }
  if (ending.failed) return TestOutcome::passed();
  return TestOutcome::failed_with_message("test did not panic as expected" +
                                          location_suffix(entry));
}

}  // namespace

TestOutcome classify(const TestEntry& entry, const TestEnding& ending,
                     const std::optional<TimeOptions>& time_options,
                     std::optional<Duration> duration) {
  TestOutcome outcome = judge_expectation(entry, ending);
  if (outcome.kind == TestOutcome::Kind::Passed && time_options && time_options->error_on_excess &&
      duration && *duration >= time_options->threshold(entry.origin).critical) {
    return TestOutcome::time_limit_exceeded();
  }
  return outcome;
}

std::optional<WorkerHandle> start_test(std::size_t id, const TestEntry& entry, bool run_tests,
                                       const RunOptions& options, ResultQueue& queue,
                                       const ThreadStarter& start_thread) {
  if (!run_tests || entry.ignored) {
    queue.push(CompletedTest{id, entry, TestOutcome::ignored(), std::nullopt, {}});
    return std::nullopt;
  }
  install_capture_streams();
  const auto job = std::make_shared<const TestJob>(
      TestJob{id, entry, !options.no_capture, options.time_options, &queue});
  auto started = start_thread(std::string(entry.name), kWorkerStackBytes, [job] {
    // The label views the test table's text; the scope drops it before the thread ends.
    const ScopedThreadLabel label(job->entry.name);
    try {
      job->queue->push(run_test(*job));
    } catch (const std::bad_alloc&) {
      // No memory for the result: the test fails with a short message and without its output,
      // as soon as there is memory for that much (the other tests give theirs back as they end).
      for (int attempt = 0; attempt < kOutOfMemoryAttempts; ++attempt) {
        try {
          job->queue->push(CompletedTest{
              job->id,
              job->entry,
              TestOutcome::failed_with_message("no memory was left for the test's result"),
              std::nullopt,
              {}});
          return;
        } catch (const std::bad_alloc&) {
          std::this_thread::sleep_for(kOutOfMemoryPause);
        }
      }
      std::terminate();  // nobody would ever hear of this test: the runner would wait forever
    } catch (...) {
      // Without the hand-over nobody would ever hear of this test: end the process rather than
      // leave the runner waiting.
      std::terminate();
    }
  });
  if (started) return WorkerHandle(std::move(*started));
  if (started.error().temporary) {
    queue.push(run_test(*job));
    return std::nullopt;
  }
  fatal("failed to spawn thread to run test: " + describe(started.error().error));
}

}  // namespace gz
