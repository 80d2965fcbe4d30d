// The run driver: preparing a run, dispatching its tests and driving the reports.
#include "runner/execution/run_driver.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/system.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/filter.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/running_tests.hpp"
#include "runner/execution/shuffle.hpp"
#include "runner/execution/worker_thread.hpp"
#include "runner/options/command_line.hpp"

namespace gz {
namespace {

// One kept test: its position among the kept entries names it throughout the run.
struct KeptTest {
  std::size_t id = 0;
  TestEntry entry;
};

enum class Stop { Completed, FailFast };

// Why the dispatch stopped, or the output error that ended it.
using Dispatched = Result<Stop, Error>;

class Dispatcher {
 public:
  Dispatcher(const RunOptions& options, RunReport& reports, RunTally& tally, ResultQueue& queue,
             RunningTests& running, RunInterruption& interruption)
      : options_(options),
        reports_(reports),
        tally_(tally),
        queue_(queue),
        running_(running),
        interruption_(interruption) {}

  // Runs `tests` with up to `width` of them under way at once. A test that runs longer than
  // `long_running_after` is reported once (test_timeout), in a run of two or more at once only:
  // a run of one has its label out already. `run_tests` off reports every test as ignored.
  Dispatched dispatch(const std::vector<KeptTest>& tests, std::size_t width, bool run_tests,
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

 private:
  // The signal came: the tests under way were cut off. Their results, as their tools die, are
  // taken and dropped, and their workers waited for, until the grace ends; what has not ended
  // by then is left to the program's end, which follows.
  [[noreturn]] void cut_short() {
    const std::vector<CutOffTest> cut_off = running_.cut_off(std::chrono::steady_clock::now());
    const auto grace_end = interruption_.grace_end();
    while (!running_.empty()) {
      std::optional<CompletedTest> result = queue_.pop_cut_off_until(grace_end);
      if (!result) break;
      if (std::optional<WorkerHandle> worker = running_.remove(result->id)) worker->join();
    }
    // Workers that did not end stay where they are: the program ends without them.
    interruption_.end_run(cut_off, reports_);
  }

  // Reports one result, then counts it; answers whether it counts as a failure.
  Result<bool, Error> report(CompletedTest result) {
    if (auto written = reports_.test_result(result.entry, result.outcome, result.duration,
                                            result.output, tally_);
        !written) {
      return Err{written.error()};
    }
    tally_.record(result.entry, result.outcome, std::move(result.output));
    return result.outcome.counts_as_failure();
  }

  const RunOptions& options_;
  RunReport& reports_;
  RunTally& tally_;
  ResultQueue& queue_;
  RunningTests& running_;
  RunInterruption& interruption_;
};

std::vector<KeptTest> shuffled(std::vector<KeptTest> tests, std::uint64_t seed) {
  std::vector<std::string_view> names;
  names.reserve(tests.size());
  for (const KeptTest& test : tests) names.push_back(test.entry.name);
  std::vector<KeptTest> order;
  order.reserve(tests.size());
  for (const std::size_t index : shuffled_order(names, seed)) order.push_back(tests[index]);
  return order;
}

}  // namespace

std::size_t run_thread_count(const RunOptions& options) {
  if (options.test_threads) return *options.test_threads;
  const auto from_environment =
      threads_from_environment([](const std::string& name) { return platform::env_text(name); });
  if (!from_environment) fatal(from_environment.error().message);
  if (*from_environment) return **from_environment;
  const unsigned processors = platform::logical_processor_count();
  return processors == 0 ? 1 : processors;
}

std::optional<std::uint64_t> run_seed(const RunOptions& options) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  if (since_epoch.count() < 0) {
    fatal("Failed to get system time: the system clock is set before 1970-01-01");
  }
  return static_cast<std::uint64_t>(since_epoch.count());
}

Result<bool, Error> run_tests(const RunOptions& options, std::span<const TestEntry> table,
                              RunReport& reports, const RunSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<TestEntry> kept = filter_tests(options, table);

  std::vector<KeptTest> tests;
  std::vector<KeptTest> benchmarks;
  for (std::size_t id = 0; id < kept.size(); ++id) {
    TestEntry& entry = kept[id];
    // Outside bench mode a benchmark is a plain test that runs its body once.
    if (!options.bench_mode) entry.kind = TestKind::Plain;
    (entry.kind == TestKind::Benchmark ? benchmarks : tests).push_back(KeptTest{id, entry});
  }

  RunTally tally;
  tally.total = kept.size();
  tally.filtered_out = table.size() - kept.size();
  const std::optional<std::uint64_t> seed = run_seed(options);
  if (auto written = reports.run_start(kept.size(), seed); !written) {
    return Err{written.error()};
  }
  if (seed) tests = shuffled(std::move(tests), *seed);

  // Declared before the running set: workers hand their results to the queue until they end,
  // and the running set waits for any that fail-fast left behind when it goes.
  ResultQueue queue;
  RunningTests running;
  // A run that nothing interrupts has an interruption that no signal reaches.
  RunInterruption unsignalled;
  RunInterruption& interruption =
      settings.interruption != nullptr ? *settings.interruption : unsignalled;
  Dispatcher dispatcher(options, reports, tally, queue, running, interruption);
  interruption.dispatch_started(queue, running);
  const std::size_t width = std::max<std::size_t>(settings.thread_count, 1);
  Dispatched dispatched =
      dispatcher.dispatch(tests, width, options.run_tests, settings.long_running_after);
  if (dispatched && *dispatched == Stop::Completed && options.bench_mode) {
    // Benchmarks run one at a time, each alone on the machine.
    dispatched = dispatcher.dispatch(benchmarks, 1, true, settings.long_running_after);
  }
  interruption.dispatch_ended();
  if (!dispatched) return Err{dispatched.error()};
  if (auto finished = reports.run_finish(tally, std::chrono::steady_clock::now() - started);
      !finished) {
    return Err{finished.error()};
  }
  return tally.run_passed();
}

}  // namespace gz
