// The result queue: a locked deque and a condition variable.
#include "runner/execution/result_queue.hpp"

#include <utility>

namespace gz {
namespace {

// Hands tests between threads through two deques under one mutex: push chooses the deque by
// whether interrupt has run, the ordinary pops drain results_, and pop_cut_off_until drains
// cut_off_. Callers of take_front hold the lock and have checked that the deque is not empty.
CompletedTest take_front(std::deque<CompletedTest>& results) {
  CompletedTest test = std::move(results.front());
  results.pop_front();
  return test;
}

}  // namespace

void ResultQueue::push(CompletedTest test) {
  {
    const std::lock_guard lock(mutex_);
    (interrupted_ ? cut_off_ : results_).push_back(std::move(test));
  }
  arrived_.notify_one();
}

CompletedTest ResultQueue::pop() {
  std::unique_lock lock(mutex_);
  // Ignores interrupted_: once interrupted with results_ empty, this would wait forever, since
  // later pushes go to cut_off_.
  arrived_.wait(lock, [this] { return !results_.empty(); });
  return take_front(results_);
}

std::optional<CompletedTest> ResultQueue::pop_until(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The wait also ends on interruption, so results_ is checked again before taking from it.
  if (!arrived_.wait_until(lock, deadline, [this] { return !results_.empty() || interrupted_; }) ||
      results_.empty()) {
    return std::nullopt;
  }
  return take_front(results_);
}

std::optional<CompletedTest> ResultQueue::pop_unless_interrupted() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !results_.empty() || interrupted_; });
  if (results_.empty()) return std::nullopt;
  return take_front(results_);
}

void ResultQueue::interrupt() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock so that a waiter cannot miss the change between testing its condition and
    // going to sleep.
    interrupted_.store(true, std::memory_order_release);
  }
  arrived_.notify_one();
}

std::optional<CompletedTest> ResultQueue::pop_cut_off_until(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_until(lock, deadline, [this] { return !cut_off_.empty(); })) {
    return std::nullopt;
  }
  return take_front(cut_off_);
}

}  // namespace gz
