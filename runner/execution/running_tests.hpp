// RunningTests: the tests of a run that are under way, shared by the dispatch and the interruption.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runner/execution/worker_thread.hpp"
#include "runner/vocabulary/run_events.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The runner thread adds a test when it hands it out and takes it away when its result is taken
/// in; any thread may read which are under way (the interruption's line, on the signal's
/// thread). A test's worker, when it has one, is kept with it; those still here when the
/// registry goes are waited for.
class RunningTests {
 public:
  /// The test `id` was handed out at `started`; its worker comes with attach_worker.
  void add(std::size_t id, const TestEntry& entry, std::chrono::steady_clock::time_point started);
  void attach_worker(std::size_t id, std::optional<WorkerHandle> worker);
  /// Takes the worker of a test that stays under way (to wait for it before its result is taken).
  std::optional<WorkerHandle> take_worker(std::size_t id);
  /// Takes the test away; gives its worker (to be waited for), if it had one. None also when
  /// the test is not under way.
  std::optional<WorkerHandle> remove(std::size_t id);

  bool empty() const;
  std::size_t size() const;
  /// Whether the test is still under way.
  bool contains(std::size_t id) const;
  /// The entry of a test under way.
  std::optional<TestEntry> entry(std::size_t id) const;
  /// The names of the tests under way.
  std::vector<std::string> names() const;
  /// The tests under way, each with its time from its start to `ended`.
  std::vector<CutOffTest> cut_off(std::chrono::steady_clock::time_point ended) const;

 private:
  struct Running {
    TestEntry entry;
    std::chrono::steady_clock::time_point started{};
    std::optional<WorkerHandle> worker;
  };

  mutable std::mutex mutex_;
  std::map<std::size_t, Running> running_;
};

}  // namespace gz
