// The floors' child spawner: posix_spawn, pipes read on one poll loop, waitid and waitpid.
#include "bench/floor_spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

// Starts child processes for the benchmarks and waits for them. Both start functions prepare file
// actions and hand them to one spawn helper, which builds the argument list, the environment and
// the process group. run_floor_child also drains the two output pipes before it returns, while
// start_floor_child returns as soon as the child is started. Either way the caller owns the
// returned pid and must pass it to reap; wait_exited may come before that, never after, since a
// reaped pid can no longer be waited for.
extern char** environ;

namespace gz::bench {
namespace {

// The bench's environment with `overrides` (NAME=value) set over it.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The name keeps its '=', so that only whole names match: HOME=/a gives "HOME=", which an
    // override HOMEDIR=/b does not start with.
    const std::string_view name = text.substr(0, text.find('=') + 1);
    const bool overridden = std::any_of(overrides.begin(), overrides.end(),
                                        [&](const std::string& o) { return o.starts_with(name); });
    if (!overridden) entries.emplace_back(text);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

pid_t spawn(const FloorChild& child, const posix_spawn_file_actions_t* actions) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (child.own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  std::vector<std::string> env_entries;
  std::vector<char*> envp;
  if (!child.env.empty()) {
    env_entries = environment_with(child.env);
    // These pointers lead into env_entries, which must stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& entry : env_entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  std::vector<char*> argv;
  for (const std::string& arg : child.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno. argv[0] is used as a path, with
  // no search through PATH.
  const int rc = ::posix_spawn(&pid, argv[0], actions, &attributes, argv.data(),
                               envp.empty() ? environ : envp.data());
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("posix_spawn failed for " + child.args[0]);
  return pid;
}

}  // namespace

pid_t start_floor_child(const FloorChild& child, bool quiet) {
  if (!quiet) return spawn(child, nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  try {
    const pid_t pid = spawn(child, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
}

pid_t run_floor_child(const FloorChild& child, const FloorRead& read, std::uint64_t totals[2]) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 stay open across exec, while the pipes' own descriptors close there
  // through O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  try {
    pid = spawn(child, &actions);
  } catch (...) {
    // The failure is only noted here, so that the clean-up below serves both outcomes.
    pid = -1;
  }
  // The parent must give up its write ends: while it holds them, the reads never report the end
  // and the loop below never finishes.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("posix_spawn failed for " + child.args[0]);
  }
  totals[0] = totals[1] = 0;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // The running total is the offset for the reader: after reads of 65536 and 100 bytes, the
      // next call gets 65636.
      const ssize_t n = read(i, fds[i].fd, totals[i]);
      if (n > 0) {
        totals[i] += static_cast<std::uint64_t>(n);
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  return pid;
}

void wait_exited(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) throw std::runtime_error("waitid failed");
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

}  // namespace gz::bench
