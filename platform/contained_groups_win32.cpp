// The registry of live contained groups on Windows: the jobs of the contained children, by handle.
// A job handle is forgotten before it is closed, so that a stop never reaches a reused handle.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/contained_groups.hpp"
#include "platform/process.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// What the processes of a job stopped by an ending signal end with: as if Ctrl-C had ended them.
constexpr UINT kInterruptedCode = 0xC000013A;

struct Registry {
  std::mutex mutex;
  std::vector<std::intptr_t> jobs;
  bool stopped = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void terminate(std::intptr_t job) {
  ::TerminateJobObject(reinterpret_cast<HANDLE>(job), kInterruptedCode);
}

}  // namespace

void remember_group(std::intptr_t group) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  if (r.stopped) terminate(group);
  r.jobs.push_back(group);
}

void forget_group(std::intptr_t group) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = std::find(r.jobs.begin(), r.jobs.end(), group);
  if (found != r.jobs.end()) r.jobs.erase(found);
}

void forget_ended_group(std::intptr_t group) {
  forget_group(group);
}

bool contained_groups_stopped() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  return r.stopped;
}

void stop_contained_groups(EndingSignal /*signal*/) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.stopped = true;
  for (const std::intptr_t job : r.jobs) terminate(job);
}

bool is_held_group(std::int64_t /*group*/) {
  return false;
}

bool is_killed_group(std::int64_t /*group*/) {
  return false;
}

}  // namespace gz::platform
