// Randomness and the running executable on Linux: getrandom and /proc/self/exe.
#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "platform/system.hpp"

namespace gz::platform {

std::optional<std::uint64_t> os_random_u64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t have = 0;
  while (have < sizeof value) {
    // With flags 0 the call waits until the kernel's random pool is ready; after 3 bytes, the next
    // asks for 5 at offset 3.
    const ssize_t n = ::getrandom(bytes + have, sizeof value - have, 0);
    if (n < 0) {
      // A signal came before any byte was delivered, so `have` still holds.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    have += static_cast<std::size_t>(n);
  }
  return value;
}

std::filesystem::path current_executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Where /proc is not mounted, this gives an empty path, not an exception.
  if (ec) return {};
  return path;
}

}  // namespace gz::platform
