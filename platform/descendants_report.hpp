// The lines on standard error that name the processes a sweep of descendants stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gz::platform {

/// Processes named in the report; the rest are counted.
inline constexpr std::size_t kMaxNamedProcesses = 256;
/// The longest command line a report line shows; a longer one is cut and ends in "...".
inline constexpr std::size_t kMaxCommandBytes = 512;

struct StoppedProcess {
  std::int64_t id = 0;
  std::string command;
};

/// A process's command line as the report shows it: its arguments as shell words, "..." after
/// them when `cut` (there were more than were read), or `[name]` when it has no arguments left.
std::string stopped_command(const std::vector<std::string>& arguments, bool cut,
                            std::string_view name);

/// "stopped N process(es) that outlived ...:", a line per named process, and "  and N more"
/// for the `count` beyond them.
std::string stopped_report(std::size_t count, const std::vector<StoppedProcess>& named);

}  // namespace gz::platform
