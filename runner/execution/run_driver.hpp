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

/// How long a test may run in a parallel run before the long-running warning.
inline constexpr std::chrono::seconds kLongRunningAfter{60};

/// Where each result is logged before the report sees it (the --logfile file).
class ResultLog {
 public:
  virtual ~ResultLog() = default;
  virtual Written log_result(const TestEntry& entry, const TestOutcome& outcome,
                             std::optional<Duration> duration) = 0;
};

/// What a run needs beyond its options.
struct RunSettings {
  std::size_t thread_count = 1;
  std::chrono::steady_clock::duration long_running_after = kLongRunningAfter;
  /// None when no log file is named.
  ResultLog* log = nullptr;
  /// A second report (the JUnit file) that gets every call the run's report gets, right after
  /// it, with the measured duration of every test that ran even when the run reports no times.
  /// Its run_finish answer does not decide the run; its errors end the run like the report's.
  ReportFormatter* junit_file_report = nullptr;
  /// Where an ending signal reaches the run; none when nothing interrupts it.
  RunInterruption* interruption = nullptr;
};

/// Filters the table, shuffles it when asked, runs the tests and drives `formatter` from
/// run_start to run_finish. Answers whether the run passed, or the output error that ended it.
/// Tests that fail-fast left running are waited for after run_finish, so that none outlives the
/// call. A run that the interruption cuts short starts no more tests, reports no result of the
/// tests under way, waits for them until the grace ends, and ends the program through the
/// interruption (RunInterruption::end_run) without run_finish.
Result<bool, Error> run_tests(const RunOptions& options, std::span<const TestEntry> table,
                              ReportFormatter& formatter, const RunSettings& settings);

/// The run's thread count: --test-threads, else the thread-count variable (the program ends when
/// it is not a positive whole number), else the number of logical processors, at least 1.
std::size_t run_thread_count(const RunOptions& options);

/// The seed of a shuffled run: the given seed, else with shuffling on the wall clock's
/// nanoseconds since 1970 (the program ends when the clock is before 1970); none without either.
std::optional<std::uint64_t> run_seed(const RunOptions& options);

}  // namespace gz
