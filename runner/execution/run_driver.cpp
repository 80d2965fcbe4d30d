// The run driver: a run from its filter to its verdict, the reports driven from start to finish.
#include "runner/execution/run_driver.hpp"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>
#include <vector>

#include "runner/execution/dispatcher.hpp"
#include "runner/execution/filter.hpp"
#include "runner/execution/kept_test.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/running_tests.hpp"
#include "runner/execution/shuffle.hpp"

namespace gz {
namespace {

// The `count` slowest of `times`, slowest first; of equal times the earlier result first.
std::vector<SlowTest> slowest_tests(const std::vector<SlowTest>& times, std::size_t count) {
  // Positions sorted, not the tests stably: clang's view of the standard library's stable sort
  // warns of a deprecated buffer.
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (times[a].duration != times[b].duration) return times[a].duration > times[b].duration;
    return a < b;
  });
  if (order.size() > count) order.resize(count);
  std::vector<SlowTest> slowest;
  slowest.reserve(order.size());
  for (const std::size_t at : order) slowest.push_back(times[at]);
  return slowest;
}

}  // namespace

Result<RunVerdict, Error> run_tests(const RunOptions& options, std::span<const TestEntry> table,
                                    RunReport& reports, const RunSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  Selection selection = select_tests(options, table);
  std::vector<TestEntry>& kept = selection.tests;

  std::vector<KeptTest> tests;
  std::vector<KeptTest> benchmarks;
  for (std::size_t id = 0; id < kept.size(); ++id) {
    TestEntry& entry = kept[id];
    // Outside bench mode a benchmark is a plain test that runs its body once.
    if (!options.bench_mode) entry.kind = TestKind::Plain;
    (entry.kind == TestKind::Benchmark ? benchmarks : tests).push_back(KeptTest{id, entry});
  }

  RunTally tally;
  tally.flaky_fails_run = options.flaky_fails;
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
  if (options.slowest != 0) {
    if (auto written =
            reports.slowest_tests(slowest_tests(dispatcher.test_times(), options.slowest));
        !written) {
      return Err{written.error()};
    }
  }
  if (auto finished = reports.run_finish(tally, std::chrono::steady_clock::now() - started);
      !finished) {
    return Err{finished.error()};
  }
  return RunVerdict{tally.run_passed(), selection.selected};
}

}  // namespace gz
