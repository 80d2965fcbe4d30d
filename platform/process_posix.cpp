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
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/contained_groups.hpp"
#include "platform/ending_signals.hpp"
#include "platform/handle.hpp"
#include "platform/living_groups.hpp"
#include "platform/process.hpp"
#include "platform/standard_stream.hpp"
#include "platform/string_pointers.hpp"
#include "platform/system_error.hpp"

extern char** environ;

namespace gz::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for a child looks for an ending signal that no thread of its own takes in.
constexpr int kUntakenSignalPollMs = 100;

std::atomic<bool> any_child_started{false};

// How long the outputs of a child stopped at its deadline are still read: long enough for the
// system to close the pipes of the killed processes.
constexpr std::chrono::seconds kReadAfterStop{2};

// Closed on exec from the start (pipe2 is POSIX since its 2024 edition): a child that another
// thread starts meanwhile inherits neither end.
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

// The spawn's file actions and attributes; `error` is the system's code of the first call that
// failed (0 when all held), as the child's start fails with it.
class SpawnSetup {
 public:
  SpawnSetup() {
    initialised_actions_ = check(posix_spawn_file_actions_init(&actions));
    initialised_attributes_ = check(posix_spawnattr_init(&attributes));
  }
  ~SpawnSetup() {
    if (initialised_actions_) posix_spawn_file_actions_destroy(&actions);
    if (initialised_attributes_) posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  /// Keeps the first failure of a posix_spawn_* call (its result) or of a call that sets errno.
  bool check(int result) {
    if (result != 0 && error == 0) error = result;
    return result == 0;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int error = 0;

 private:
  bool initialised_actions_ = false;
  bool initialised_attributes_ = false;
};

// The spawn's change into the spec's working folder; the system's code of the failure, or 0.
int add_change_of_folder(posix_spawn_file_actions_t& actions, const ChildSpec& spec) {
#if defined(__GLIBC__) || defined(__APPLE__) || defined(__FreeBSD__)
  return posix_spawn_file_actions_addchdir_np(&actions, spec.working_folder.c_str());
#else
  (void)actions;
  (void)spec;
  return ENOSYS;
#endif
}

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
  setup.check(
      posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(input->first.get()), 0));
  setup.check(
      posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(output->second.get()), 1));
  setup.check(
      posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(error->second.get()), 2));
  // The runner ignores SIGPIPE and holds the ending signals back on every thread; the child
  // starts with the default action for SIGPIPE and with nothing held back. An ending signal that
  // was ignored when the program started stays ignored in the child, as it would without us.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  setup.check(posix_spawnattr_setsigdefault(&setup.attributes, &defaults));
  sigset_t empty;
  sigemptyset(&empty);
  setup.check(posix_spawnattr_setsigmask(&setup.attributes, &empty));
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.contained) {
    // A group of its own, numbered as the child.
    setup.check(posix_spawnattr_setpgroup(&setup.attributes, 0));
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  setup.check(posix_spawnattr_setflags(&setup.attributes, flags));
  // Our end of its input is written without blocking, so that a child that reads none of it
  // cannot hold the run.
  if (!spec.working_folder.empty()) setup.check(add_change_of_folder(setup.actions, spec));
  if (!spec.input.empty()) {
    const int fd = static_cast<int>(input->second.get());
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) < 0) setup.check(errno);
  }
  if (setup.error != 0) return Err{system_error(setup.error, spec.program)};

  std::vector<std::string> argv_strings;
  argv_strings.push_back(spec.program);
  argv_strings.insert(argv_strings.end(), spec.args.begin(), spec.args.end());
  auto argv = string_pointers(argv_strings);
  auto env_strings = child_environment(spec);
  auto envp = string_pointers(env_strings);

  const bool bare_name = spec.program.find('/') == std::string::npos;
  // The child changes its folder before it starts the program: a relative path is made whole
  // from ours first, so that it names the same file.
  std::string program = spec.program;
  if (!bare_name && !spec.working_folder.empty() && program.front() != '/') {
    std::error_code failed;
    const auto whole = std::filesystem::absolute(program, failed);
    if (failed) return Err{system_error(failed.value(), spec.program)};
    program = whole.string();
  }
  // The stop of an ending signal finds the new group remembered, or waits for it to be.
  std::optional<GroupStart> starting;
  if (spec.contained) {
    starting.emplace();
    // Started now, after the stop, it could start processes of its own before its group is
    // killed, and nothing would look for them any more.
    if (contained_groups_stopped()) {
      return Err{error_of_kind(std::errc::interrupted, "the run is being interrupted")};
    }
  }
  pid_t pid = 0;
  any_child_started.store(true);
  const int rc = bare_name ? ::posix_spawnp(&pid, program.c_str(), &setup.actions,
                                            &setup.attributes, argv.data(), envp.data())
                           : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                           argv.data(), envp.data());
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

// The child's two outputs, by name, as indexes of Pipes' arrays.
enum Output : int { kStdout = 0, kStderr = 1 };

// The child's pipes and what came out of them, read by one poll loop.
class Pipes {
 public:
  Pipes(Started& started, std::string_view input, std::optional<std::uint64_t> limit)
      : input_(std::move(started.input)), left_(input), limit_(limit) {
    outputs_[kStdout] = std::move(started.output);
    outputs_[kStderr] = std::move(started.error);
    if (left_.empty()) input_.close();  // end of input at once
  }

  bool ended() const { return !outputs_[kStdout].valid() && !outputs_[kStderr].valid(); }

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
      if (ending_signals_wait_untaken()) {
        take_pending_ending_signal();
        timeout = timeout < 0 ? kUntakenSignalPollMs : std::min(timeout, kUntakenSignalPollMs);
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

  /// What arrived on an output.
  std::string take(Output output) { return std::move(received_[output]); }

  /// Why an output could not be read to its end (the system refused a read or the memory to keep
  /// its bytes, or it passed the limit): the run has lost bytes and has no result. Pumping stops
  /// at the first.
  const std::optional<Error>& failure() const { return failure_; }
  /// Whether the failure is an output past the limit (what arrived up to it is kept).
  bool over_limit() const { return over_limit_; }

 private:
  void read_output(int index) {
    const ssize_t n = ::read(static_cast<int>(outputs_[index].get()), buffer_, sizeof buffer_);
    if (n > 0) {
      auto taken = static_cast<std::size_t>(n);
      const std::size_t kept = received_[index].size();
      const bool over = limit_ && taken > *limit_ - kept;
      if (over) taken = static_cast<std::size_t>(*limit_ - kept);
      try {
        received_[index].append(buffer_, taken);
        if (over) {
          over_limit_ = true;
          fail(error_of_kind(std::errc::file_too_large, "its " + stream_name(index) +
                                                            " passed the limit of " +
                                                            std::to_string(*limit_) + " bytes"));
        }
      } catch (const std::bad_alloc&) {
        over_limit_ = false;
        fail(error_of_kind(std::errc::not_enough_memory,
                           "no memory left to keep its " + stream_name(index)));
      }
    } else if (n == 0) {
      outputs_[index].close();
    } else if (errno != EINTR && errno != EAGAIN) {
      Error error = system_error(errno);
      error.description = "its " + stream_name(index) + " could not be read: " + describe(error);
      fail(std::move(error));
    }
  }

  static std::string stream_name(int index) {
    return index == kStdout ? "standard output" : "standard error";
  }

  void fail(Error error) {
    if (!failure_) failure_ = std::move(error);
    outputs_[kStdout].close();
    outputs_[kStderr].close();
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
  std::string received_[2];
  std::optional<std::uint64_t> limit_;
  std::optional<Error> failure_;
  bool over_limit_ = false;
  // One pipe's worth: a read takes what a pipe holds by default.
  char buffer_[std::size_t{64} << 10U];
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
  // Polled with a bound, and also where an ending signal waits to be taken in here: a child's end
  // wakes nothing that a timed wait could sleep on without a handler for SIGCHLD, which belongs
  // to the program, not to this layer.
  const bool polled = until.has_value() || ending_signals_wait_untaken();
  const int flags = WEXITED | (contained ? WNOWAIT : 0) | (polled ? WNOHANG : 0);
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) != 0) {
      if (errno == EINTR) continue;
      return Err{system_error(errno)};
    }
    if (info.si_pid != 0) return std::optional<Ending>(ending_of(info));
    take_pending_ending_signal();
    const auto now = Clock::now();
    if (until && now >= *until) return std::optional<Ending>();
    std::this_thread::sleep_for(until ? std::min<Clock::duration>(pause, *until - now) : pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// How long a stop waits for a killed process to end: ample for one that is being torn down, short
// enough that one stuck in the system cannot hold the run past its time limit for long.
constexpr std::chrono::seconds kStopPatience{2};

// Reaps the killed child `pid`, waiting until `until` at most; false, with it named on standard
// error, when it had not ended by then (it is left behind). A number that is no child of ours
// (any more) has nothing left to wait for.
bool reap(pid_t pid, Clock::time_point until) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno != EINTR)) return true;
    const auto now = Clock::now();
    if (now >= until) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  try {
    (void)write_standard(StandardStream::Error, "process " + std::to_string(pid) +
                                                    " did not end within " +
                                                    std::to_string(kStopPatience.count()) +
                                                    " s of being killed and is left behind\n");
  } catch (const std::bad_alloc&) {
    (void)write_standard(StandardStream::Error,
                         "a killed process did not end in time and is left behind\n");
  }
  return false;
}

bool reap(pid_t pid) {
  return reap(pid, Clock::now() + kStopPatience);
}

}  // namespace

bool started_any_child() {
  return any_child_started.load();
}

void ProcessGroup::stop() noexcept {
  if (empty()) return;
  const auto group = static_cast<pid_t>(std::exchange(id_, kNone));
  ::kill(-group, SIGKILL);
  // A leader that moved itself to another group (its number stays its own while it is unreaped)
  // is out of the group's reach.
  ::kill(group, SIGKILL);
  try {
    forget_group(group);
  } catch (const std::bad_alloc&) {
    // Unrecorded as killed: what is still dying in it may be named as left behind.
  }
  (void)reap(group);
}

namespace {

// Whether the group of the ended leader `group` may go: its leader has ended (it may have moved
// to another group, whose processes are not this one's) and no process of its group runs.
bool releasable(pid_t group, const std::vector<pid_t>& living) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != group) {
    return false;
  }
  return !std::binary_search(living.begin(), living.end(), group);
}

// Lets the group go: forgotten first, so that no stop reaches its number once it is free, then
// its ended children reaped, the leader (by its id, in case it left the group) among them.
void release(pid_t group) {
  try {
    forget_ended_group(group);
  } catch (const std::bad_alloc&) {
  }
  while (::waitpid(-group, nullptr, WNOHANG) > 0) {
  }
  (void)::waitpid(group, nullptr, WNOHANG);
  // A process that entered the group after the processes were read (one that a dying member
  // started just then) is stopped now, while the group still exists, so the number is its own;
  // what of it is this program's child is reaped as it ends, for a bounded time.
  if (::kill(-group, 0) != 0) return;
  ::kill(-group, SIGKILL);
  const auto until = Clock::now() + kStopPatience;
  while (::waitpid(-group, nullptr, WNOHANG) >= 0 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void ProcessGroup::release_if_ended() noexcept {
  if (empty()) return;
  const auto living = living_groups();
  if (!living || !releasable(static_cast<pid_t>(id_), *living)) return;
  release(static_cast<pid_t>(std::exchange(id_, kNone)));
}

void ProcessGroup::release_ended(std::vector<ProcessGroup>& groups) noexcept {
  if (groups.empty()) return;
  const auto living = living_groups();
  if (!living) return;
  std::size_t kept = 0;
  for (ProcessGroup& group : groups) {
    if (group.empty()) continue;
    if (releasable(static_cast<pid_t>(group.id_), *living)) {
      release(static_cast<pid_t>(std::exchange(group.id_, kNone)));
      continue;
    }
    if (&groups[kept] != &group) groups[kept] = std::move(group);
    ++kept;
  }
  groups.resize(kept);
}

Result<FinishedChild, ChildError> run_child(const ChildSpec& spec,
                                            std::optional<Clock::time_point> deadline) {
  auto started = start(spec);
  if (!started) return Err{ChildError{ChildFailure::NotStarted, started.error(), {}, {}}};
  const pid_t pid = started->pid;
  // From here on whatever goes wrong, the group goes with this.
  ProcessGroup group = spec.contained ? ProcessGroup(pid) : ProcessGroup();
  Pipes pipes(*started, spec.input, spec.output_limit);
  // What an output past its limit ends with: the child stopped, the outputs so far.
  const auto too_much = [&] {
    return Err{ChildError{ChildFailure::TooMuchOutput, *pipes.failure(), pipes.take(kStdout),
                          pipes.take(kStderr)}};
  };
  // Kills the child (a contained one with its group and also on its own, should it have left the
  // group), and reaps one that is not contained; a contained one is reaped with its group. Every
  // wait of the stop is bounded.
  const auto stop = [&](std::optional<Clock::time_point> read_until) {
    if (spec.contained) ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Pipes that a process out of reach holds stay open: they are left when the time is up.
    if (read_until) (void)pipes.pump(read_until);
    if (spec.contained) {
      group.stop();
    } else {
      (void)reap(pid);
    }
  };

  auto pumped = pipes.pump(deadline);
  if (!pumped) {
    stop(std::nullopt);
    return Err{ChildError{ChildFailure::NotWaited, pumped.error(), {}, {}}};
  }
  if (pipes.failure()) {
    stop(std::nullopt);
    if (pipes.over_limit()) return too_much();
    return Err{ChildError{ChildFailure::NotRead, *pipes.failure(), {}, {}}};
  }
  Result<std::optional<Ending>, Error> ending = std::optional<Ending>();
  if (*pumped) ending = wait_for(pid, spec.contained, deadline);
  if (!ending) {
    stop(std::nullopt);
    return Err{ChildError{ChildFailure::NotWaited, ending.error(), {}, {}}};
  }
  if (!ending->has_value()) {
    stop(Clock::now() + kReadAfterStop);
    if (pipes.over_limit()) return too_much();
    if (pipes.failure()) return Err{ChildError{ChildFailure::NotRead, *pipes.failure(), {}, {}}};
    return Err{ChildError{ChildFailure::TimedOut,
                          error_of_kind(std::errc::timed_out, "ran out of time"),
                          pipes.take(kStdout), pipes.take(kStderr)}};
  }
  // A group that nothing runs in any more is let go now: its leader is no zombie for longer than
  // its run needs.
  group.release_if_ended();
  FinishedChild finished{(*ending)->exit_code, (*ending)->signal, pipes.take(kStdout),
                         pipes.take(kStderr), std::move(group)};
  return finished;
}

}  // namespace gz::platform
