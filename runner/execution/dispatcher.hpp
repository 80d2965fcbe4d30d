// The dispatch loop: one loop over the run's tests, with from one up to the thread count of them
// under way at once, and the ending of a run that an ending signal cut short.
#pragma once

#include <chrono>
#include <cstddef>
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
  Dispatched dispatch(const std::vector<KeptTest>& tests, std::size_t width, bool run_tests,
                      std::chrono::steady_clock::duration long_running_after);

 private:
  // The signal came: the tests under way were cut off. Their results, as their tools die, are
  // taken and dropped, and their workers waited for, until the grace ends; what has not ended
  // by then is left to the program's end, which follows.
  [[noreturn]] void cut_short();

  // Reports one result, then counts it; answers whether it counts as a failure.
  Result<bool, Error> report(CompletedTest result);

  const RunOptions& options_;
  RunReport& reports_;
  RunTally& tally_;
  ResultQueue& queue_;
  RunningTests& running_;
  RunInterruption& interruption_;
};

}  // namespace gz
