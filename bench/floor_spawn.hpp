// The floors' one way to start a child: posix_spawn and poll with nothing that the measured code
// does not need, so that each floor is what its benchmark cannot do without.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gz::bench {

struct FloorChild {
  std::vector<std::string> args;  // args[0]: the program's path
  std::vector<std::string> env;   // NAME=value, set over the bench's own environment
  bool own_group = false;         // in a process group of its own, as the child runner starts it
};

/// Starts `child` with the bench's own standard streams; with `quiet`, standard input and output
/// on /dev/null instead (standard error stays the bench's).
pid_t start_floor_child(const FloorChild& child, bool quiet = false);

/// Reads from `fd`, the pipe of `stream` (0: standard output, 1: standard error), of which `at`
/// bytes were read before; gives what read(2) gives.
using FloorRead = std::function<ssize_t(int stream, int fd, std::uint64_t at)>;

/// Starts `child` with standard input on /dev/null and both outputs on pipes, and reads them with
/// `read` on one poll loop until both end. Gives the child, not waited for; `totals` the bytes of
/// each stream.
pid_t run_floor_child(const FloorChild& child, const FloorRead& read, std::uint64_t totals[2]);

/// Waits for `pid` to exit and leaves it unreaped, so that its group's number stays its own.
void wait_exited(pid_t pid);

/// Waits for `pid` and reaps it; gives its wait status.
int reap(pid_t pid);

}  // namespace gz::bench
