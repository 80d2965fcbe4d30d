// ResultQueue: the many-to-one queue on which workers hand their completed tests to the runner.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// Any number of threads push; one thread pops. Never closed: a worker may push after the runner
/// has stopped reading. An interrupted queue keeps the results pushed after the interruption
/// apart: they are those of tests that were cut off.
class ResultQueue {
 public:
  void push(CompletedTest test);
  /// Waits without limit for the next result.
  CompletedTest pop();
  /// Waits until `deadline` at most; none when nothing arrived by then, or when the queue is
  /// interrupted and every result pushed before that has been taken.
  std::optional<CompletedTest> pop_until(std::chrono::steady_clock::time_point deadline);
  /// Waits without limit as pop does, but only until the queue is interrupted and every result
  /// pushed before that has been taken: then none.
  std::optional<CompletedTest> pop_unless_interrupted();

  /// From now on pushed results are kept for pop_cut_off_until, and the pops above answer none
  /// once the earlier ones are taken; a pop that waits wakes.
  void interrupt();
  bool interrupted() const { return interrupted_.load(std::memory_order_acquire); }
  /// Waits until `deadline` at most for a result pushed after the interruption.
  std::optional<CompletedTest> pop_cut_off_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<CompletedTest> results_;
  // Written under the lock, read without it by interrupted().
  std::atomic<bool> interrupted_{false};
  std::deque<CompletedTest> cut_off_;
};

}  // namespace gz
