// The run itself: filtering, ordering and dispatching the tests, and driving the report.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// What a run needs beyond its options.
struct RunSettings {
  std::size_t thread_count = 1;
  std::chrono::steady_clock::duration long_running_after = kLongRunningAfter;
  /// Where an ending signal reaches the run; none when nothing interrupts it.
  RunInterruption* interruption = nullptr;
};

/// How a run that went to its end came out.
struct RunVerdict {
  /// RunTally::run_passed.
  bool passed = false;
  /// How many tests the filters kept, whether they ran or not, in every partition together.
  std::size_t selected = 0;
};

/// Filters the table, shuffles it when asked, runs the tests and drives `reports` from run_start
/// to run_finish, giving each result the duration measured for it. Answers the run's verdict, or
/// the output error that ended it.
/// Tests that fail-fast left running are waited for after run_finish, so that none outlives the
/// call. A run that the interruption cuts short starts no more tests, reports no result of the
/// tests under way, waits for them until the grace ends, and ends the program through the
/// interruption (RunInterruption::end_run), which tells `reports` (run_cut_short) in place of
/// run_finish.
Result<RunVerdict, Error> run_tests(const RunOptions& options, std::span<const TestEntry> table,
                                    RunReport& reports, const RunSettings& settings);

}  // namespace gz
