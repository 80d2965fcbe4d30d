// Which POSIX process groups still have a process that runs: what a finished child's group needs
// to be kept for.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

namespace gz::platform {

/// The numbers of the process groups that hold a process that has not ended, sorted: among this
/// program's descendants when it adopts orphans (everything its children start stays below it
/// then), else among all the system's processes. None when the processes cannot be read, or
/// there is no memory to keep the numbers: then any group may still run.
std::optional<std::vector<pid_t>> living_groups() noexcept;

}  // namespace gz::platform
