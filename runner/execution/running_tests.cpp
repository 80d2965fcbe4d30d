// The tests under way: added and removed by the runner thread, read from any thread.
#include "runner/execution/running_tests.hpp"

#include <utility>

namespace gz {

// Keeps a record of each test under way, keyed by its id, with its start time and, once attached,
// its worker handle. A test is added without a worker; attach_worker fills that in, and
// take_worker or remove gives the handle back to the caller. One mutex guards every access, and
// results leave as copies or moved values, so no caller holds a reference into the map after the
// lock is released.
void RunningTests::add(std::size_t id, const TestEntry& entry,
                       std::chrono::steady_clock::time_point started) {
  const std::lock_guard lock(mutex_);
  running_[id] = Running{entry, started, std::nullopt};
}

void RunningTests::attach_worker(std::size_t id, std::optional<WorkerHandle> worker) {
  const std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  // An id that is no longer present is left alone, so a late attach cannot bring a removed test
  // back.
  if (found != running_.end()) found->second.worker = std::move(worker);
}

std::optional<WorkerHandle> RunningTests::take_worker(std::size_t id) {
  std::optional<WorkerHandle> worker;
  const std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  // The exchange leaves an empty optional behind, where a plain move would leave it engaged; a
  // second take therefore answers none while the test stays listed.
  if (found != running_.end()) worker = std::exchange(found->second.worker, std::nullopt);
  return worker;
}

std::optional<WorkerHandle> RunningTests::remove(std::size_t id) {
  std::optional<WorkerHandle> worker;
  const std::lock_guard lock(mutex_);
  // An unknown id yields an empty node, and the answer is then none, the same as for a test
  // without a worker.
  auto node = running_.extract(id);
  if (!node.empty()) worker = std::move(node.mapped().worker);
  return worker;
}

bool RunningTests::empty() const {
  const std::lock_guard lock(mutex_);
  return running_.empty();
}

std::size_t RunningTests::size() const {
  const std::lock_guard lock(mutex_);
  return running_.size();
}

bool RunningTests::contains(std::size_t id) const {
  const std::lock_guard lock(mutex_);
  return running_.contains(id);
}

std::optional<TestEntry> RunningTests::entry(std::size_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  if (found == running_.end()) return std::nullopt;
  return found->second.entry;
}

std::vector<std::string> RunningTests::names() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [id, running] : running_) names.emplace_back(running.entry.name);
  return names;
}

std::vector<CutOffTest> RunningTests::cut_off(std::chrono::steady_clock::time_point ended) const {
  const std::lock_guard lock(mutex_);
  std::vector<CutOffTest> cut_off;
  for (const auto& [id, running] : running_) {
    // Time run so far: started at 2 s and ended at 5 s gives 3 s.
    cut_off.push_back(CutOffTest{running.entry, ended - running.started});
  }
  return cut_off;
}

}  // namespace gz
