// Child processes with their three standard streams on pipes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/handle.hpp"

namespace gz::platform {

struct ChildSpec {
  /// A path, or a bare name that the platform's program search looks up.
  std::string program;
  std::vector<std::string> args;
  /// Set over the parent's environment, in order; a name given twice takes the last value.
  std::vector<std::pair<std::string, std::string>> env;
  /// The child and every process it starts form a group of their own (POSIX: a process group
  /// led by the child; Windows: a job), which stop_all ends and which ends with the Process.
  /// A process that leaves the group (a new POSIX session) is out of reach.
  bool contained = false;
};

/// A started child. A child that is not contained keeps running when the Process goes; it is
/// never killed from here.
class Process {
 public:
  /// `id`: a POSIX process id or a Windows process handle; `group`: the Windows job of a
  /// contained child (-1 for none; unused on POSIX).
  Process(std::intptr_t id, bool contained, std::intptr_t group = -1)
      : id_(id), group_(group), contained_(contained) {}
  Process(Process&& other) noexcept
      : id_(std::exchange(other.id_, -1)),
        group_(std::exchange(other.group_, -1)),
        contained_(other.contained_),
        status_(other.status_) {}
  Process& operator=(Process&&) = delete;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  /// Stops what is left of a contained child's group.
  ~Process();

  /// Waits without a time limit. The exit code is the platform's full code as a signed number,
  /// or -1 when the platform reports none (a POSIX child ended by a signal).
  Result<std::int32_t, Error> wait();
  /// Waits until the child ends or `deadline` passes; none when it is still running then.
  Result<std::optional<std::int32_t>, Error> wait_until(
      std::chrono::steady_clock::time_point deadline);

  /// Ends every process left in a contained child's group at once, the child included, with a
  /// signal it cannot ignore (Windows: by closing its job). Does nothing for a child that is not
  /// contained, or a second time.
  void stop_all();

  /// The system's number of the child (a POSIX process id, a Windows process id).
  std::int64_t system_id() const;

 private:
  std::intptr_t id_;
  std::intptr_t group_;
  bool contained_;
  /// The exit code once known: a contained POSIX child stays unreaped until stop_all, so that
  /// its number, which names its group, cannot pass to another process before the group ends.
  std::optional<std::int32_t> status_;
};

struct Child {
  OwnedHandle input;   // our end of the child's standard input
  OwnedHandle output;  // our end of its standard output
  OwnedHandle error;   // our end of its standard error
  Process process;
};

/// Starts the child in the current working folder. Only the child's ends of the pipes reach it.
/// On POSIX the first contained start makes SIGINT, SIGQUIT, SIGHUP and SIGTERM (those whose
/// action is still the default) reach every contained group that is alive: the signal is passed
/// on, the groups are killed, then the program ends by the signal as it would have without them.
/// Windows needs no such step: a job ends when the program's last handle to it closes.
Result<Child, Error> spawn(const ChildSpec& spec);

/// Whether `group` is the POSIX process group of a contained child that a Process still holds.
/// Async-signal-safe. Always false on Windows, which keeps its children in jobs.
bool is_held_group(std::int64_t group);

/// Reads until end of input; gives the bytes read, or the error that stopped the reading.
Result<std::string, Error> read_to_end(const OwnedHandle& pipe);

/// Reads what has arrived, waiting for at least one byte; gives the count, 0 at the end of input.
Result<std::size_t, Error> read_some(const OwnedHandle& pipe, char* buffer, std::size_t size);

/// Writes all of `bytes`, retrying short writes.
Result<Unit, Error> write_all(const OwnedHandle& pipe, std::string_view bytes);

}  // namespace gz::platform
