// One timed run of a program of its own, as the start-up and case-file benchmarks take it: started
// with its output on /dev/null, waited for, its wall time in seconds; and the median of such.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace gz::bench {

/// Seconds one run of `args` takes, to its end, with the environment `envp`, standard output (and,
/// with `quiet_error`, standard error) on /dev/null. Throws when it cannot start or fails.
inline double timed_program_run(const std::vector<std::string>& args, char* const* envp,
                                bool quiet_error) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quiet_error) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    throw std::runtime_error("cannot start " + args[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return std::chrono::duration<double>(end - start).count();
}

/// The same with the bench's own environment but for its GOLDEN_* variables (so that a run is
/// the suite's defaults), and `extra_env` (NAME=value) added.
inline double timed_program_run_with(const std::vector<std::string>& args,
                                     const std::vector<std::string>& extra_env, bool quiet_error) {
  std::vector<std::string> env_text(extra_env);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("GOLDEN_")) env_text.emplace_back(text);
  }
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  return timed_program_run(args, envp.data(), quiet_error);
}

/// The middle value (the upper one of an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace gz::bench
