// ResultQueue: the many-to-one queue on which workers hand their completed tests to the runner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// Any number of threads push; one thread pops. Never closed: a worker may push after the runner
/// has stopped reading.
class ResultQueue {
 public:
  void push(CompletedTest test);
  /// Waits without limit for the next result.
  CompletedTest pop();
  /// Waits until `deadline` at most; none when nothing arrived by then.
  std::optional<CompletedTest> pop_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<CompletedTest> results_;
};

}  // namespace gz
