// RunInterruption: the run's side of an ending signal. The runner thread learns of it through its
// result queue, starts no more tests, reports no result of the tests under way (their tools die,
// and they end without having finished on their own), waits a grace for them to end, names them
// on standard error, and the program ends by the signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ending_signals.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/running_tests.hpp"
#include "runner/vocabulary/run_events.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// How long the tests under way may take to end once the signal has stopped their tools.
inline constexpr std::chrono::milliseconds kInterruptGrace{2000};
/// How long after the grace the runner thread may take to end the run before the program ends
/// without it.
inline constexpr std::chrono::milliseconds kInterruptAllowance{1000};

/// The line that ends an interrupted run on standard error: "interrupted by SIGINT: 2 tests did
/// not finish: golden_deliver, golden_setup", the names in byte order; without a test cut off,
/// "interrupted by SIGINT". Ends with a line feed.
std::string interruption_line(std::string_view signal_name, std::vector<std::string> cut_off);

class RunInterruption final : public platform::InterruptHandler {
 public:
  /// On the signal's thread: the dispatch under way (if any) stops.
  void interrupted(platform::EndingSignal signal) override;
  /// On the signal's thread, once the children are stopped (the runner thread's line waits for
  /// that, to come last): waits for the runner thread to end the program, until the grace
  /// and the allowance have passed; then (or when no dispatch is under way) writes the line with
  /// the tests still under way, unless the runner thread wrote it.
  void finish() override;

  /// The runner thread: the queue and the tests under way of the dispatch, until dispatch_ended.
  /// The queue is interrupted at once when the signal came before.
  void dispatch_started(ResultQueue& queue, const RunningTests& running);
  /// The tests still under way then (those that fail-fast left behind) are the ones a later
  /// signal names.
  void dispatch_ended();

  /// The signal, once one came.
  std::optional<platform::EndingSignal> signal();
  /// When the tests under way stop being waited for.
  std::chrono::steady_clock::time_point grace_end();

  /// The runner thread: runs `step` unless the signal has come, under the lock that the signal's
  /// handling takes, so that the signal comes wholly before it or after it (the making of the
  /// JUnit temporary, which the program's end removes if the run does not write it, and its
  /// commit). Answers whether it ran.
  bool unless_interrupted(const std::function<void()>& step);

  /// The runner thread, once the tests cut off have ended or the grace is over: writes the line
  /// naming them, unless it was written, then tells `reports` (run_cut_short, the message
  /// "interrupted by {signal}"; an output error it gives is written on standard error), and ends
  /// the program by the signal. The run's queue and the workers still under way are never
  /// released.
  [[noreturn]] void end_run(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                            RunReport& reports);

 private:
  void write_line_locked(std::vector<std::string> names);

  std::mutex mutex_;
  std::condition_variable dispatch_over_;
  std::condition_variable children_stopped_signal_;
  bool children_stopped_ = false;
  std::optional<platform::EndingSignal> signal_;
  std::chrono::steady_clock::time_point at_{};
  ResultQueue* queue_ = nullptr;
  const RunningTests* running_ = nullptr;
  // The tests that were still under way when the dispatch ended.
  std::vector<std::string> left_running_;
  bool line_written_ = false;
};

}  // namespace gz
