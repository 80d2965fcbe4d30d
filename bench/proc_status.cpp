// Memory figures from /proc.
#include "bench/proc_status.hpp"

#include <fstream>

namespace gz::bench {

std::uint64_t status_kib(const std::string& path, const char* field) {
  std::ifstream status(path);
  std::string line;
  // The colon makes the whole field name match, not just its beginning.
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    // stoull skips the blanks and stops at the unit: "VmHWM:  1234 kB" gives 1234.
    if (line.starts_with(prefix)) return std::stoull(line.substr(prefix.size()));
  }
  return 0;
}

bool reset_peak_rss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The write is buffered, so a refusal shows only after the flush.
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace gz::bench
