// The dispatch loop: one loop over the run's tests, with from one up to the thread count of them
// under way at once, and the ending of a run that an ending signal cut short.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/execution/kept_test.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/execution/running_tests.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

enum class Stop { Completed, FailFast };

/// Why the dispatch stopped, or the output error that ended it.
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

  /// Runs `tests` with up to `width` of them under way at once. A test that runs longer than
  /// `long_running_after` is reported once (test_timeout), in a run of two or more at once only:
  /// a run of one has its label out already. `run_tests` off reports every test as ignored.
  /// A test that fails is run again at once, in its place, while it has retries left
  /// (RunOptions::retries; never a benchmark): each failed try but the last is reported as a
  /// try (test_retry), and a test that then passes as flaky (test_flaky). Fail-fast stops at
  /// the first test that fails its last try.
  Dispatched dispatch(const std::vector<KeptTest>& tests, std::size_t width, bool run_tests,
                      std::chrono::steady_clock::duration long_running_after);

  /// Every test that ran, with the time its tries took together, in the order of their results.
  const std::vector<SlowTest>& test_times() const { return test_times_; }

 private:
  // The signal came: the tests under way were cut off. Their results, as their tools die, are
  // taken and dropped, and their workers waited for, until the grace ends; what has not ended
  // by then is left to the program's end, which follows.
  [[noreturn]] void cut_short();

  // Whether the result is a failed try that the test may take again.
  bool tries_again(const CompletedTest& result) const;
  // Reports the failed try and starts the test's next one; answers whether the next ran on this
  // thread, for want of a thread of its own.
  Result<bool, Error> retry(CompletedTest result, bool run_tests);
  // Reports one result (as flaky when an earlier try failed), then counts it; answers whether it
  // counts as a failure of the run.
  Result<bool, Error> report(CompletedTest result);

  const RunOptions& options_;
  RunReport& reports_;
  RunTally& tally_;
  ResultQueue& queue_;
  RunningTests& running_;
  RunInterruption& interruption_;
  // The failed tries of the tests being tried again, by id.
  std::map<std::size_t, std::vector<TestTry>> failed_tries_;
  std::vector<SlowTest> test_times_;
};

}  // namespace gz
