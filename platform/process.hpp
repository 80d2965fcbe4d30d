// Running a child process to its end with both of its outputs captured.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

struct ChildSpec {
  /// A path, or a bare name that the platform's program search looks up.
  std::string program;
  std::vector<std::string> args;
  /// Set over the parent's environment, in order; a name given twice takes the last value.
  std::vector<std::pair<std::string, std::string>> env;
  /// Names of the parent's environment that the child does not get (unless `env` sets them).
  std::vector<std::string> env_removed{};
  /// The child and every process it starts form a group of their own (POSIX: a process group
  /// led by the child; Windows: a job). A process that leaves the group (a new POSIX session) is
  /// out of reach.
  bool contained = false;
  /// The child's standard input, which ends after these bytes (at once when there are none).
  std::string input{};
  /// The most bytes kept of each of its outputs: a child that writes more to one of them is
  /// stopped (ChildFailure::TooMuchOutput). None: as much as memory holds.
  std::optional<std::uint64_t> output_limit{};
  /// The child's current folder, as the system holds its path (path_bytes); empty: this
  /// program's. A program given by a relative path is found from this program's folder all the
  /// same.
  std::string working_folder{};
};

/// What is left of a contained child's group after its run: the processes it started and left
/// running. They are all stopped, at once and with a signal they cannot ignore (Windows: by
/// closing the job), when the group is stopped or goes. Empty for a child that was not contained,
/// and for one that left nothing running (its group was let go as it ended).
class ProcessGroup {
 public:
  ProcessGroup() = default;
  /// `id`: the POSIX group's number (its leader, the child, left unreaped so that the number
  /// cannot pass to another process first), or the Windows job's handle.
  explicit ProcessGroup(std::intptr_t id) : id_(id) {}
  ProcessGroup(ProcessGroup&& other) noexcept : id_(std::exchange(other.id_, kNone)) {}
  ProcessGroup& operator=(ProcessGroup&& other) noexcept {
    if (this != &other) {
      stop();
      id_ = std::exchange(other.id_, kNone);
    }
    return *this;
  }
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;
  ~ProcessGroup() { stop(); }

  /// Ends every process left in the group (its leader too, should it have left the group), and
  /// waits a bounded time for the leader's end; one that has not ended by then is named on
  /// standard error and left behind. Nothing the second time. Never throws: with no memory left,
  /// the group is stopped all the same, and only its record or message may go missing.
  void stop() noexcept;
  bool empty() const { return id_ == kNone; }

  /// Lets the group go when its leader has ended and no process of it is left running (POSIX:
  /// the leader, and what of the group ended as this program's child, are reaped, and the group
  /// is forgotten at once, so that its number is free again and nothing signals it any more;
  /// Windows: the job without an active process is closed). The group becomes empty. A group
  /// with a process still running, or whose processes cannot be told, stays as it is: its leader
  /// is kept unreaped while anything can still signal its number. Never throws.
  void release_if_ended() noexcept;

  /// As release_if_ended for each of `groups`, which keeps only those that stay, in order. Reads
  /// the system's processes once for all of them.
  static void release_ended(std::vector<ProcessGroup>& groups) noexcept;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t id_ = kNone;
};

/// A child that ran to its end: it exited and both its outputs reached their end.
struct FinishedChild {
  /// The platform's full code as a signed number, or -1 when the platform reports none (a POSIX
  /// child ended by a signal).
  std::int32_t exit_code = 0;
  /// The signal that ended a POSIX child; 0 when it exited, and always on Windows.
  int signal = 0;
  std::string out;
  std::string err;
  /// The processes that the child left running in its group; empty when it left none.
  ProcessGroup group;
};

enum class ChildFailure {
  NotStarted,     // the child could not be started: `error` says why
  NotWaited,      // its end could not be waited for: `error` says why; it has been stopped
  TimedOut,       // the deadline passed: it has been stopped with its group; `out` and `err` so far
  NotRead,        // an output could not be read or kept to its end: `error` says why; it has been
                  // stopped, and its outputs are not given, as bytes of them are lost
  TooMuchOutput,  // an output passed the spec's output_limit: `error` names it; it has been
                  // stopped with its group; `out` and `err` so far, the one cut at the limit
};

struct ChildError {
  ChildFailure kind = ChildFailure::NotStarted;
  Error error;
  std::string out{};
  std::string err{};
};

/// Whether run_child has started a child in this program.
bool started_any_child();

/// Starts the child in the spec's working folder, or the current one (only its three standard
/// streams reach it), gives it its input, reads both of its outputs at once to their end, and waits
/// for it. A process that the child started and that holds its outputs is waited for too.
///
/// With a deadline, a child whose outputs have not ended, or that has not exited, by then is
/// stopped (a contained child with its whole group, else the child alone), and what arrived is
/// given with ChildFailure::TimedOut. The outputs of the stopped processes are read for a short
/// while longer; a process out of reach that still holds them is not waited for.
///
/// An output that cannot be read, or whose bytes find no memory, ends the run with
/// ChildFailure::NotRead: a run never gives outputs with bytes missing. One that passes the
/// spec's output_limit ends it with ChildFailure::TooMuchOutput.
///
/// A contained child's group is remembered while it lives, so that an ending signal stops it
/// (ending_signals.hpp); one that starts after that signal is stopped at once.
Result<FinishedChild, ChildError> run_child(
    const ChildSpec& spec,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace gz::platform
