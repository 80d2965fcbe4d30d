// How a Windows child ended: its exit code, a crash status with its name.
#include <cstdio>

#include "platform/child_ending.hpp"

namespace gz::platform {

std::string signal_name(int signal) {
  return "signal " + std::to_string(signal);
}

std::optional<std::string> crash_signal(std::int32_t exit_code, int /*signal*/) {
  const auto stands = crash_status_signal(static_cast<std::uint32_t>(exit_code));
  if (!stands) return std::nullopt;
  return std::string(*stands);
}

std::string child_ending_text(std::int32_t exit_code, int /*signal*/) {
  const auto status = static_cast<std::uint32_t>(exit_code);
  if (const auto name = crash_status_name(status)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    return "exit code: " + std::string(hex) + " (" + std::string(*name) + ")";
  }
  return "exit code: " + std::to_string(exit_code);
}

}  // namespace gz::platform
