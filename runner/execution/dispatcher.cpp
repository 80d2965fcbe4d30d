// The dispatch loop and the ending of a run cut short.
#include "runner/execution/dispatcher.hpp"

#include <deque>
#include <optional>
#include <utility>

#include "platform/ending_signals.hpp"
#include "runner/execution/worker_thread.hpp"

namespace gz {

Dispatched Dispatcher::dispatch(const std::vector<KeptTest>& tests, std::size_t width,
                                bool run_tests,
                                std::chrono::steady_clock::duration long_running_after) {
  const bool warns = width >= 2;
  // Warning deadlines in the order the tests were handed out, so the earliest is in front.
  std::deque<std::pair<std::size_t, std::chrono::steady_clock::time_point>> deadlines;
  std::size_t next = 0;
  while (next < tests.size() || !running_.empty()) {
    // Without a thread of their own for the ending signals, the run takes them in itself.
    platform::take_pending_ending_signal();
    while (running_.size() < width && next < tests.size()) {
      if (queue_.interrupted()) cut_short();
      const KeptTest& test = tests[next++];
      if (auto written = reports_.test_start(test.entry); !written) return Err{written.error()};
      const auto started = std::chrono::steady_clock::now();
      running_.add(test.id, test.entry, started);
      std::optional<WorkerHandle> worker =
          start_test(test.id, test.entry, run_tests, options_, queue_);
      const bool ran_here = !worker && run_tests && !test.entry.ignored;
      running_.attach_worker(test.id, std::move(worker));
      if (warns) deadlines.emplace_back(test.id, started + long_running_after);
      // Short of threads, the test ran on this one: its result is reported before the next
      // starts, so that only tests still under way are ever named as cut off.
      if (ran_here) break;
    }
    if (width == 1) {
      // The worker hands its result over before it ends: waiting for the thread first wakes
      // this thread once per test instead of twice.
      if (std::optional<WorkerHandle> worker = running_.take_worker(tests[next - 1].id)) {
        worker->join();
      }
    }
    std::optional<CompletedTest> result;
    while (!result) {
      result = deadlines.empty() ? queue_.pop_unless_interrupted()
                                 : queue_.pop_until(deadlines.front().second);
      if (!result && queue_.interrupted()) cut_short();
      const auto now = std::chrono::steady_clock::now();
      while (!deadlines.empty() && deadlines.front().second <= now) {
        const std::optional<TestEntry> entry = running_.entry(deadlines.front().first);
        deadlines.pop_front();
        if (!entry) continue;
        if (auto written = reports_.test_timeout(*entry); !written) return Err{written.error()};
      }
    }
    // The worker hands its result over before it ends; the report waits for it to end.
    if (std::optional<WorkerHandle> worker = running_.remove(result->id)) worker->join();
    const auto failed = report(std::move(*result));
    if (!failed) return Err{failed.error()};
    if (options_.fail_fast && *failed) return Stop::FailFast;
  }
  return Stop::Completed;
}

void Dispatcher::cut_short() {
  const std::vector<CutOffTest> cut_off = running_.cut_off(std::chrono::steady_clock::now());
  const auto grace_end = interruption_.grace_end();
  while (!running_.empty()) {
    std::optional<CompletedTest> result = queue_.pop_cut_off_until(grace_end);
    if (!result) break;
    if (std::optional<WorkerHandle> worker = running_.remove(result->id)) worker->join();
  }
  // Workers that did not end stay where they are: the program ends without them.
  interruption_.end_run(tally_, cut_off, reports_);
}

Result<bool, Error> Dispatcher::report(CompletedTest result) {
  if (auto written = reports_.test_result(result.entry, result.outcome, result.duration,
                                          result.output, tally_);
      !written) {
    return Err{written.error()};
  }
  tally_.record(result.entry, result.outcome, std::move(result.output));
  return result.outcome.counts_as_failure();
}

}  // namespace gz
