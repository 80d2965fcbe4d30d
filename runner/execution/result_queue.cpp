// The result queue: a locked deque and a condition variable.
#include "runner/execution/result_queue.hpp"

#include <utility>

namespace gz {

void ResultQueue::push(CompletedTest test) {
  {
    const std::lock_guard lock(mutex_);
    results_.push_back(std::move(test));
  }
  arrived_.notify_one();
}

CompletedTest ResultQueue::pop() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !results_.empty(); });
  CompletedTest test = std::move(results_.front());
  results_.pop_front();
  return test;
}

std::optional<CompletedTest> ResultQueue::pop_until(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_until(lock, deadline, [this] { return !results_.empty(); })) {
    return std::nullopt;
  }
  CompletedTest test = std::move(results_.front());
  results_.pop_front();
  return test;
}

}  // namespace gz
