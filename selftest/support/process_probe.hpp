// Looking at processes from outside: whether one still runs, whether a POSIX process group still
// has a live member, and reading the ids that fake_zib writes into files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include "platform/windows.hpp"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace gz::selftest {

/// The id in a file that fake_zib wrote, or -1 when there is none (yet).
inline std::int64_t read_id(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::int64_t id = -1;
  if (!(in >> id)) return -1;
  return id;
}

/// Waits up to `patience` for fake_zib to write an id into `file`.
inline std::int64_t wait_for_id(const std::filesystem::path& file,
                                std::chrono::seconds patience = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const std::int64_t id = read_id(file);
    if (id > 0 || std::chrono::steady_clock::now() > until) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

#ifndef _WIN32
// The state letter, the parent and the process group of a Linux process from /proc; none when it
// is gone.
inline bool proc_stat(std::int64_t pid, char& state, std::int64_t& parent, std::int64_t& group) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  return static_cast<bool>(rest >> state >> parent >> group);
}
#endif

/// Whether the process `id` still runs (a POSIX zombie counts as ended).
inline bool process_alive(std::int64_t id) {
  if (id <= 0) return false;
#ifdef _WIN32
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return false;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
#else
  char state = 0;
  std::int64_t parent = 0;
  std::int64_t group = 0;
  if (std::filesystem::exists("/proc/self/stat")) {
    return proc_stat(id, state, parent, group) && state != 'Z' && state != 'X';
  }
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
#endif
}

/// Whether any live process is in the POSIX process group `group` (Linux only: false elsewhere).
inline bool group_alive(std::int64_t group) {
#ifdef _WIN32
  (void)group;
  return false;
#else
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    std::int64_t parent = 0;
    std::int64_t member_of = 0;
    if (proc_stat(std::stoll(name), state, parent, member_of) && member_of == group &&
        state != 'Z' && state != 'X') {
      return true;
    }
  }
  return false;
#endif
}

/// Waits up to `patience` for the process `id` to end; whether it did.
inline bool ends_within(std::int64_t id, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (process_alive(id)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

/// Ends the process `id` if it still runs, so that a failed test leaves nothing behind.
inline void kill_process(std::int64_t id) {
  if (id <= 0) return;
#ifdef _WIN32
  const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return;
  ::TerminateProcess(process, 1);
  ::CloseHandle(process);
#else
  ::kill(static_cast<pid_t>(id), SIGKILL);
#endif
}

/// Ends the process `id`, if it still runs, with every process of its POSIX process group (Linux;
/// elsewhere the process alone), so that a failed test leaves nothing behind.
inline void kill_with_group(std::int64_t id) {
#ifndef _WIN32
  char state = 0;
  std::int64_t parent = 0;
  std::int64_t group = 0;
  // Never this program's own group.
  if (process_alive(id) && proc_stat(id, state, parent, group) && group > 1 &&
      group != ::getpgrp()) {
    ::kill(-static_cast<pid_t>(group), SIGKILL);
  }
#endif
  kill_process(id);
}

#ifndef _WIN32
/// The id of the process that started the process `id`; -1 when it is gone.
inline std::int64_t parent_id(std::int64_t id) {
  char state = 0;
  std::int64_t parent = -1;
  std::int64_t group = 0;
  return proc_stat(id, state, parent, group) ? parent : -1;
}

/// Sends SIGINT to the process `id`, as Ctrl-C in a terminal would.
inline void send_interrupt(std::int64_t id) {
  ::kill(static_cast<pid_t>(id), SIGINT);
}
#endif

}  // namespace gz::selftest
