// Reading the processes of a Linux system from /proc (or from a folder laid out like it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gz::platform {

/// What /proc/N/stat says of a process.
struct ProcStat {
  char state = 0;  // R, S, D, T, t, Z, X...
  pid_t parent = 0;
  pid_t group = 0;
  std::string name;  // the short name the kernel keeps
};

/// Whether a process in `state` has ended (only its entry is left, for its parent to reap).
bool has_ended(char state);

class ProcReader {
 public:
  explicit ProcReader(std::string root = "/proc") : root_(std::move(root)) {}

  /// None when the process is gone or its entry cannot be read.
  std::optional<ProcStat> stat(pid_t pid) const;
  /// Its arguments, as many as `limit` bytes of them hold; `cut` tells whether there were more.
  /// Empty for a process that has none left (one that is ending).
  std::vector<std::string> arguments(pid_t pid, std::size_t limit, bool& cut) const;
  /// Every process below `top`, `top` first: walked down through the children that each thread
  /// lists where the system offers those lists, else found by reading every process's parent.
  std::vector<pid_t> descendants(pid_t top) const;
  /// The value of the variable `name` in the environment the process started with; none when it
  /// has none, or its environment cannot be read (another user's, or an ending process).
  std::optional<std::string> environment_value(pid_t pid, std::string_view name) const;
  /// Whether the threads of `top` list their children (Linux built with CONFIG_PROC_CHILDREN).
  bool lists_children(pid_t top) const;
  /// Every process of the system, by number.
  std::vector<pid_t> processes() const;
  /// The two ways of descendants(), apart.
  std::vector<pid_t> walk_children(pid_t top) const;
  std::vector<pid_t> scan_parents(pid_t top) const;

 private:
  std::string path(pid_t pid, const char* file) const;
  std::string root_;
};

}  // namespace gz::platform
