// Living process groups on Linux, read from /proc: the descendants of this program when it is the
// child subreaper (a few processes, walked through the children that each thread lists), else
// every process of the system.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/living_groups.hpp"
#include "platform/proc_reader_linux.hpp"

namespace gz::platform {

std::optional<std::vector<pid_t>> living_groups() noexcept {
  try {
    const ProcReader proc;
    const pid_t self = ::getpid();
    // A /proc that cannot be read tells nothing, not that nothing runs.
    if (!proc.stat(self)) return std::nullopt;
    int adopts = 0;
    const bool below_self = ::prctl(PR_GET_CHILD_SUBREAPER, &adopts, 0, 0, 0) == 0 && adopts != 0;
    std::vector<pid_t> groups;
    for (const pid_t pid : below_self ? proc.descendants(self) : proc.processes()) {
      if (pid == self) continue;
      const auto info = proc.stat(pid);
      if (info && !has_ended(info->state)) groups.push_back(info->group);
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace gz::platform
