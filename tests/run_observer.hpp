// What the benchmarks see of the cases' runs: every child a command starts, just before it starts.
#pragma once

#include <functional>

#include "platform/process.hpp"

namespace gz::golden {

/// Shows every child that a command run on the calling thread starts, just before it starts, while
/// it lives (the innermost one when several do): how the benchmarks learn what the cases run.
class ScopedRunObserver {
 public:
  explicit ScopedRunObserver(std::function<void(const platform::ChildSpec&)> seen);
  ScopedRunObserver(const ScopedRunObserver&) = delete;
  ScopedRunObserver& operator=(const ScopedRunObserver&) = delete;
  ~ScopedRunObserver();

  /// Shows `spec` to the calling thread's innermost observer; nothing when it has none.
  static void show(const platform::ChildSpec& spec);

 private:
  std::function<void(const platform::ChildSpec&)> seen_;
  ScopedRunObserver* previous_;
};

}  // namespace gz::golden
