// Memory figures from /proc: a field of a status file, and resetting the process's peak.
#pragma once

#include <cstdint>
#include <string>

namespace gz::bench {

/// A field of a /proc status file in KiB ("VmRSS", "VmHWM"); 0 when it is not there.
std::uint64_t status_kib(const std::string& path, const char* field);

/// Resets the process's peak resident size to its current size; false when the system refuses.
bool reset_peak_rss();

}  // namespace gz::bench
