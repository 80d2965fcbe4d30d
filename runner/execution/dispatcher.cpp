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
  // A try that ran on this thread for want of a thread of its own is reported before another
  // test starts, as a first try is.
  bool try_ran_here = false;
  while (next < tests.size() || !running_.empty()) {
    // Without a thread of their own for the ending signals, the run takes them in itself.
    platform::take_pending_ending_signal();
    while (!try_ran_here && running_.size() < width && next < tests.size()) {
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
    try_ran_here = false;
    if (tries_again(*result)) {
      // The test stays under way, its warning deadline that of its first try.
      if (std::optional<WorkerHandle> worker = running_.take_worker(result->id)) worker->join();
      // An interrupt is never tried again: the run ends here.
      if (queue_.interrupted()) cut_short();
      const auto retried = retry(std::move(*result), run_tests);
      if (!retried) return Err{retried.error()};
      try_ran_here = *retried;
      continue;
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

bool Dispatcher::tries_again(const CompletedTest& result) const {
  if (!result.outcome.counts_as_failure() || result.entry.kind == TestKind::Benchmark) return false;
  const auto found = failed_tries_.find(result.id);
  const std::size_t failed = found == failed_tries_.end() ? 0 : found->second.size();
  return failed < options_.retries;
}

Result<bool, Error> Dispatcher::retry(CompletedTest result, bool run_tests) {
  std::vector<TestTry>& tries = failed_tries_[result.id];
  TestTry failed{tries.size() + 1, options_.retries + 1, std::move(result.outcome), result.duration,
                 std::move(result.output)};
  if (auto written = reports_.test_retry(result.entry, failed); !written) {
    return Err{written.error()};
  }
  tries.push_back(std::move(failed));
  // A new try in a new home: the test function makes its own, as every run of it does.
  std::optional<WorkerHandle> worker =
      start_test(result.id, result.entry, run_tests, options_, queue_);
  const bool ran_here = !worker;
  running_.attach_worker(result.id, std::move(worker));
  return ran_here;
}

Result<bool, Error> Dispatcher::report(CompletedTest result) {
  std::vector<TestTry> tries;
  if (const auto found = failed_tries_.find(result.id); found != failed_tries_.end()) {
    tries = std::move(found->second);
    failed_tries_.erase(found);
  }
  if (result.duration) {
    Duration total = *result.duration;
    for (const TestTry& failed : tries) total += failed.duration.value_or(Duration::zero());
    test_times_.push_back(SlowTest{result.entry, total});
  }
  if (tries.empty()) {
    if (auto written = reports_.test_result(result.entry, result.outcome, result.duration,
                                            result.output, tally_);
        !written) {
      return Err{written.error()};
    }
    tally_.record(result.entry, result.outcome, std::move(result.output));
    return result.outcome.counts_as_failure();
  }
  if (result.outcome.kind == TestOutcome::Kind::Passed) {
    const FlakyResult flaky{tries.size() + 1, options_.retries + 1, result.duration,
                            std::move(result.output), std::move(tries)};
    if (auto written = reports_.test_flaky(result.entry, flaky, tally_); !written) {
      return Err{written.error()};
    }
    tally_.record_flaky(result.entry, flaky);
    return tally_.flaky_fails_run;
  }
  // Failed on every try: the reports had the earlier tries one by one; the tally keeps them all,
  // so that the failures show each try's report.
  if (auto written = reports_.test_result(result.entry, result.outcome, result.duration,
                                          result.output, tally_);
      !written) {
    return Err{written.error()};
  }
  const std::size_t last = tries.size() + 1;
  tally_.record(result.entry, result.outcome, outputs_of_tries(tries, last, result.output));
  return true;
}

}  // namespace gz
