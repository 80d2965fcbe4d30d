// Running a child on POSIX: posix_spawn, one poll loop over its pipes on the calling thread, and
// waitid; a contained child leads a process group of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/captured_bytes.hpp"
#include "platform/contained_groups.hpp"
#include "platform/handle.hpp"
#include "platform/process.hpp"
#include "platform/system_error.hpp"

extern char** environ;

namespace gz::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> any_child_started{false};

// How long the outputs of a child stopped at its deadline are still read: long enough for the
// system to close the pipes of the killed processes.
constexpr std::chrono::seconds kReadAfterStop{2};

Result<std::pair<OwnedHandle, OwnedHandle>, Error> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Err{system_error(errno)};
  return std::pair{OwnedHandle(fds[0]), OwnedHandle(fds[1])};
}

// The parent's environment with the overrides applied, as "NAME=value" strings.
std::vector<std::string> child_environment(const ChildSpec& spec) {
  std::map<std::string, std::string> overrides;
  for (const auto& [name, value] : spec.env) overrides[name] = value;
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    if (overrides.contains(std::string(name))) continue;
    if (std::find(spec.env_removed.begin(), spec.env_removed.end(), name) !=
        spec.env_removed.end()) {
      continue;
    }
    entries.emplace_back(text);
  }
  for (const auto& override : spec.env) {
    const auto last = overrides.find(override.first);
    if (last == overrides.end()) continue;  // a name given twice is written once, last value
    entries.push_back(last->first + "=" + last->second);
    overrides.erase(last);
  }
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

struct Started {
  pid_t pid = 0;
  OwnedHandle input;   // our end of its standard input
  OwnedHandle output;  // our end of its standard output
  OwnedHandle error;   // our end of its standard error
};

Result<Started, Error> start(const ChildSpec& spec) {
  auto input = make_pipe();
  if (!input) return Err{input.error()};
  auto output = make_pipe();
  if (!output) return Err{output.error()};
  auto error = make_pipe();
  if (!error) return Err{error.error()};

  SpawnSetup setup;
  // dup2 clears close-on-exec on the copies, so only these three ends reach the child.
  posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(input->first.get()), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(output->second.get()), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(error->second.get()), 2);
  // The runner ignores SIGPIPE and holds the ending signals back on every thread; the child
  // starts with the default action for SIGPIPE and with nothing held back. An ending signal that
  // was ignored when the program started stays ignored in the child, as it would without us.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.contained) {
    posix_spawnattr_setpgroup(&setup.attributes, 0);  // a group of its own, numbered as the child
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&setup.attributes, flags);

  std::vector<std::string> argv_strings;
  argv_strings.push_back(spec.program);
  argv_strings.insert(argv_strings.end(), spec.args.begin(), spec.args.end());
  auto argv = pointers(argv_strings);
  auto env_strings = child_environment(spec);
  auto envp = pointers(env_strings);

  const bool bare_name = spec.program.find('/') == std::string::npos;
  // The stop of an ending signal finds the new group remembered, or waits for it to be.
  std::optional<GroupStart> starting;
  if (spec.contained) starting.emplace();
  pid_t pid = 0;
  any_child_started.store(true);
  const int rc = bare_name ? ::posix_spawnp(&pid, spec.program.c_str(), &setup.actions,
                                            &setup.attributes, argv.data(), envp.data())
                           : ::posix_spawn(&pid, spec.program.c_str(), &setup.actions,
                                           &setup.attributes, argv.data(), envp.data());
  if (rc != 0) {
    Error failure = system_error(rc, spec.program);
    if (bare_name && rc == ENOENT) failure.description = "program not found";
    return Err{failure};
  }
  if (spec.contained) remember_group(pid);
  return Started{pid, std::move(input->second), std::move(output->first), std::move(error->first)};
}

// Writes to a pipe whose reader may have gone without the SIGPIPE that would end the program.
ssize_t write_without_signal(int fd, std::string_view bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int write_errno = errno;
  if (n < 0 && write_errno == EPIPE && !was_pending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = write_errno;
  return n;
}

// The child's pipes and what came out of them, read by one poll loop.
class Pipes {
 public:
  Pipes(Started& started, std::string_view input) : input_(std::move(started.input)), left_(input) {
    outputs_[0] = std::move(started.output);
    outputs_[1] = std::move(started.error);
    if (left_.empty()) {
      input_.close();  // end of input at once
    } else {
      const int fd = static_cast<int>(input_.get());
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }

  bool ended() const { return !outputs_[0].valid() && !outputs_[1].valid(); }

  /// Reads and writes until both outputs end or `until` passes; whether they ended, or the error
  /// of polling.
  Result<bool, Error> pump(std::optional<Clock::time_point> until) {
    while (!ended()) {
      pollfd fds[3];
      nfds_t count = 0;
      int slot_of[3] = {-1, -1, -1};
      for (int i = 0; i < 2; ++i) {
        if (!outputs_[i].valid()) continue;
        slot_of[i] = static_cast<int>(count);
        fds[count++] = pollfd{static_cast<int>(outputs_[i].get()), POLLIN, 0};
      }
      if (input_.valid()) {
        slot_of[2] = static_cast<int>(count);
        fds[count++] = pollfd{static_cast<int>(input_.get()), POLLOUT, 0};
      }
      int timeout = -1;
      if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
        if (left.count() <= 0) return false;
        timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
      }
      const int ready = ::poll(fds, count, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Err{system_error(errno)};
      }
      for (int i = 0; i < 2; ++i) {
        if (slot_of[i] >= 0 && fds[slot_of[i]].revents != 0) read_output(i);
      }
      if (slot_of[2] >= 0 && fds[slot_of[2]].revents != 0) write_input();
    }
    return true;
  }

  /// What arrived on an output; a stream whose reading failed counts as empty.
  CapturedBytes take(int index) {
    if (failed_[index] || captures_[index].incomplete()) captures_[index].clear();
    return std::move(captures_[index]);
  }

 private:
  void read_output(int index) {
    std::span<char> space = captures_[index].space();
    if (space.empty()) space = discarded_;  // no memory left: read on, so that the child ends
    const ssize_t n = ::read(static_cast<int>(outputs_[index].get()), space.data(), space.size());
    if (n > 0) {
      if (!captures_[index].incomplete()) captures_[index].keep(static_cast<std::size_t>(n));
    } else if (n == 0) {
      outputs_[index].close();
    } else if (errno != EINTR && errno != EAGAIN) {
      failed_[index] = true;
      outputs_[index].close();
    }
  }

  void write_input() {
    const ssize_t n = write_without_signal(static_cast<int>(input_.get()), left_);
    if (n >= 0) {
      left_.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EINTR || errno == EAGAIN) {
      return;
    }
    // A child that ends without reading its input leaves the pipe without a reader: like a
    // shell's echo, the rest is dropped.
    if (n < 0 || left_.empty()) input_.close();
  }

  OwnedHandle input_;
  std::string_view left_;
  OwnedHandle outputs_[2];
  CapturedBytes captures_[2];
  char discarded_[4096];
  bool failed_[2] = {false, false};
};

struct Ending {
  std::int32_t exit_code = 0;
  int signal = 0;
};

Ending ending_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {std::int32_t{info.si_status}, 0};
  return {-1, info.si_status};
}

// Waits for the child to end, until `until` when given; none when it is still running then. A
// contained child is left unreaped (WNOWAIT): see ProcessGroup.
Result<std::optional<Ending>, Error> wait_for(pid_t pid, bool contained,
                                              std::optional<Clock::time_point> until) {
  const int flags = WEXITED | (contained ? WNOWAIT : 0) | (until ? WNOHANG : 0);
  // Polled: a child's end wakes nothing that a timed wait could sleep on without a handler for
  // SIGCHLD, which belongs to the program, not to this layer.
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) != 0) {
      if (errno == EINTR) continue;
      return Err{system_error(errno)};
    }
    if (info.si_pid != 0) return std::optional<Ending>(ending_of(info));
    const auto now = Clock::now();
    if (!until || now >= *until) return std::optional<Ending>();
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, *until - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool started_any_child() {
  return any_child_started.load();
}

void ProcessGroup::stop() {
  if (empty()) return;
  const auto group = static_cast<pid_t>(std::exchange(id_, kNone));
  ::kill(-group, SIGKILL);
  forget_group(group);
  reap(group);
}

Result<FinishedChild, ChildError> run_child(const ChildSpec& spec,
                                            std::optional<Clock::time_point> deadline) {
  auto started = start(spec);
  if (!started) return Err{ChildError{ChildFailure::NotStarted, started.error(), {}, {}}};
  const pid_t pid = started->pid;
  // From here on whatever goes wrong, the group goes with this.
  ProcessGroup group = spec.contained ? ProcessGroup(pid) : ProcessGroup();
  const auto stop = [&] {
    if (spec.contained) {
      ::kill(-pid, SIGKILL);
    } else {
      ::kill(pid, SIGKILL);
    }
  };
  Pipes pipes(*started, spec.input);

  auto pumped = pipes.pump(deadline);
  if (!pumped) {
    stop();
    if (!spec.contained) reap(pid);
    return Err{ChildError{ChildFailure::NotWaited, pumped.error(), {}, {}}};
  }
  Result<std::optional<Ending>, Error> ending = std::optional<Ending>();
  if (*pumped) ending = wait_for(pid, spec.contained, deadline);
  if (!ending) {
    stop();
    // Killed, it still needs reaping, or it stays a zombie; a contained one is reaped with its
    // group.
    if (!spec.contained) reap(pid);
    return Err{ChildError{ChildFailure::NotWaited, ending.error(), {}, {}}};
  }
  if (!ending->has_value()) {
    stop();
    // Pipes that a process out of reach holds stay open: they are left when the time is up.
    (void)pipes.pump(Clock::now() + kReadAfterStop);
    if (!spec.contained) reap(pid);
    return Err{ChildError{ChildFailure::TimedOut,
                          error_of_kind(std::errc::timed_out, "ran out of time"), pipes.take(0),
                          pipes.take(1)}};
  }
  FinishedChild finished{(*ending)->exit_code, (*ending)->signal, pipes.take(0), pipes.take(1),
                         std::move(group)};
  return finished;
}

}  // namespace gz::platform
