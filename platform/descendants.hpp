// The processes that a tool leaves running after it ended, out of its group's reach (a daemon in a
// session of its own): the program adopts them and stops them when the run ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/descendants_report.hpp"

namespace gz::platform {

/// Makes every orphaned descendant a child of this program instead of the system's first process,
/// so that stop_descendants can find and reap it (Linux: the child subreaper). Call before the
/// first child starts. Gives whether the system offers it; Windows needs nothing, as a job holds
/// every process its members start and none may leave it.
bool adopt_orphans();

/// Stops every descendant still running that is outside the group of a contained child that a
/// run or a ProcessGroup still holds (that group is stopped with its ProcessGroup, whose leader
/// is waited for there): first, for a moment, the processes of killed groups are let finish dying,
/// so that what they started has passed to this program; then each is frozen, then killed by its id
/// with a signal it cannot ignore, and reaped. What it starts while being stopped is stopped too.
/// Orphans that ended and became this program's children are reaped as well. When any was stopped,
/// standard error names each (id and command line) after a line with their count. Gives the count.
/// Looks at nothing when the program started no child. Linux only: elsewhere it finds nothing. A
/// call while another is under way waits for it.
std::size_t stop_descendants();

/// As stop_descendants, for the descendants whose environment sets `variable` to `value` (a
/// test's processes, by the home their HOME names) alone, and writing nothing: gives those it
/// stopped, each with its command line (the first kMaxNamedProcesses of them), and their count.
struct StoppedProcesses {
  std::size_t count = 0;
  std::vector<StoppedProcess> named;
};
StoppedProcesses stop_descendants_with(std::string_view variable, std::string_view value);

/// As stop_descendants, within `budget`: it gives up when another call holds the sweep that long,
/// and ends its own waits by then. For an end that cannot wait (a second ending signal).
std::size_t stop_descendants_within(std::chrono::milliseconds budget);

}  // namespace gz::platform
