// The registry of live contained groups on POSIX: the process groups that the contained children
// lead, each leader left unreaped until its ProcessGroup stops it or lets it go (once nothing of
// its group runs any more), so that its number stays its own while it can be signalled.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/contained_groups.hpp"
#include "platform/process.hpp"

namespace gz::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<pid_t> groups;
  // Forgotten after their ProcessGroup killed them: a member may take a moment to die.
  std::vector<pid_t> killed;
  // Set by the first stop: a group remembered later is killed at once.
  int stopped_by = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void pass_and_kill(pid_t group, int signal_number) {
  ::kill(-group, signal_number);
  // A child may ignore or outlast the signal; nothing outlives the program.
  ::kill(-group, SIGKILL);
}

}  // namespace

void remember_group(std::intptr_t group) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  if (r.stopped_by != 0) pass_and_kill(static_cast<pid_t>(group), r.stopped_by);
  r.groups.push_back(static_cast<pid_t>(group));
}

void forget_group(std::intptr_t group) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = std::find(r.groups.begin(), r.groups.end(), static_cast<pid_t>(group));
  if (found != r.groups.end()) r.groups.erase(found);
  // A killed group of which no process is left has nothing dying any more, and its number may
  // pass to another group: it is known as killed no longer, so that the list holds only groups
  // that still have processes, however many a run kills.
  std::erase_if(r.killed, [](pid_t killed) { return ::kill(-killed, 0) != 0 && errno == ESRCH; });
  if (std::find(r.killed.begin(), r.killed.end(), static_cast<pid_t>(group)) == r.killed.end()) {
    r.killed.push_back(static_cast<pid_t>(group));
  }
}

void forget_ended_group(std::intptr_t group) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto found = std::find(r.groups.begin(), r.groups.end(), static_cast<pid_t>(group));
  if (found != r.groups.end()) r.groups.erase(found);
}

bool contained_groups_stopped() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  return r.stopped_by != 0;
}

void stop_contained_groups(EndingSignal signal) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.stopped_by = signal.number;
  for (const pid_t group : r.groups) ::kill(-group, signal.number);
  for (const pid_t group : r.groups) ::kill(-group, SIGKILL);
}

bool is_held_group(std::int64_t group) {
  if (group <= 0) return false;
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  return std::find(r.groups.begin(), r.groups.end(), static_cast<pid_t>(group)) != r.groups.end();
}

bool is_killed_group(std::int64_t group) {
  if (group <= 0) return false;
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto number = static_cast<pid_t>(group);
  if (std::find(r.killed.begin(), r.killed.end(), number) != r.killed.end()) return true;
  // An ending signal's stop kills every group it holds.
  return r.stopped_by != 0 && std::find(r.groups.begin(), r.groups.end(), number) != r.groups.end();
}

}  // namespace gz::platform
