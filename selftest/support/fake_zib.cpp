// A stand-in for the zib tool whose behaviour the calling test chooses through the environment.
//
// Every setting FAKE_ZIB_<NAME> may be given for one command only as FAKE_ZIB_<NAME>_<COMMAND>,
// the command being the first argument in upper case with '-' as '_' (SETUP, CLEANUP_SESSION):
//   FAKE_ZIB_EXIT=<n>          exit with status n (default 0)
//   FAKE_ZIB_STDOUT=<text>     write text to standard output; \n \r \t \\ and \xHH are undone
//   FAKE_ZIB_STDERR=<text>     the same for standard error
//   FAKE_ZIB_REPEAT=<n>        write the text of each of the two n times over (default once)
//   FAKE_ZIB_ECHO_ENV=1        write "arg=<argument>" for every argument (the program first), then
//                              "env=<NAME=value>" for every variable, then "cwd=<folder>" to stdout
//   FAKE_ZIB_READ_STDIN=1      read standard input to its end, then write "stdin=<n>:<bytes>\n"
//                              to standard output
//   FAKE_ZIB_MAKE_READY=file   create $QMR_HOME/zibery/<second argument>/ready as a file;
//                   =folder    or as a folder
//   FAKE_ZIB_FLOOD=<n>         write n bytes to standard output and n to standard error in
//                              alternating pieces, byte i being i % 251
//   FAKE_ZIB_LOG=<file>        append "<program> <arguments...>\n" to the file, with
//                              " <stdin:<bytes>>" before the line feed when stdin was read
//   FAKE_ZIB_LOG_VARIABLES=A,B with the log, " {A=<value>} {B=<value>}" on each line
//   FAKE_ZIB_PID=<file>        write the fake's process id into the file, first of all
//   FAKE_ZIB_GROUP=<file>      write the fake's process group id into the file, next (POSIX)
//   FAKE_ZIB_IGNORE_TERM=1     ignore SIGTERM (POSIX; the processes it starts inherit that)
//   FAKE_ZIB_IGNORE_ENDING=1   ignore SIGINT, SIGQUIT, SIGHUP and SIGTERM alike (POSIX)
//   FAKE_ZIB_JOIN_PARENT_GROUP=1  move into the process group of the process that started it, out
//                              of its own group's reach (POSIX)
//   FAKE_ZIB_PID_LOG=<file>    append the fake's process id and a line feed to the file
//   FAKE_ZIB_SPAWN=holder      start a process that sleeps forever holding the fake's standard
//                              output and error open; =detached: one that holds none of the
//                              three streams; =escaped (POSIX): a holder in a session of its own;
//                              =daemon: a daemon that holds none of the streams and ignores
//                              SIGTERM (POSIX: a double fork into a session of its own; Windows: a
//                              detached process that asks to leave the job)
//   FAKE_ZIB_DAEMON_FORKS=<n>  the daemon starts n sleeping children, one every 10 ms, appending
//                              the id of each to the file FAKE_ZIB_DAEMON_CHILDREN (POSIX)
//   FAKE_ZIB_SESSIONS=<n>      start n children that each leave for a session of their own and
//   sleep
//                              forever, holding none of the streams, each appending its id to the
//                              file FAKE_ZIB_SESSIONS_LOG first (POSIX)
//   FAKE_ZIB_SPAWN_PID=<file>  write that process's id into the file
//   FAKE_ZIB_HOLD=<file>       every process of the fake that sleeps forever first opens the file
//                              (made if need be) and holds it, on Windows without leave to delete
//                              it, until it ends
//   FAKE_ZIB_SLEEP=<seconds>   sleep before ending (after the output); =forever: never end
//   FAKE_ZIB_FIRST_RUN=<file>  the fake's memory of its first run: while the file does not exist,
//                              the fake makes it and ends (after its log line, before its
//                              output) with FAKE_ZIB_FIRST_EXIT
//                              (default 1), writing "first run fails" to standard error; once
//                              it exists, the fake does as its other settings say (a tool that
//                              loses a race the first time)
//   FAKE_ZIB_LINK=<name>       make the link <name> (in its current folder) to the folder
//                              FAKE_ZIB_LINK_TARGET, first of all
//   FAKE_ZIB_CRASH=1           end abnormally after everything else: by SIGKILL on POSIX, with
//                              an access violation's code (0xC0000005) on Windows
//   FAKE_ZIB_CRASH=segv        the same, by SIGSEGV (without a core file) on POSIX
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/windows.hpp"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

std::string command_suffix(const std::vector<std::string>& args) {
  if (args.size() < 2) return {};
  std::string suffix = args[1];
  for (char& c : suffix) {
    if (c == '-') {
      c = '_';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return suffix;
}

std::optional<std::string> setting(const std::string& command, const std::string& name) {
  const std::string base = "FAKE_ZIB_" + name;
  if (!command.empty()) {
    if (const char* value = std::getenv((base + "_" + command).c_str())) return value;
  }
  if (const char* value = std::getenv(base.c_str())) return value;
  return std::nullopt;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char kind = text[++i];
    if (kind == 'n') {
      out += '\n';
    } else if (kind == 'r') {
      out += '\r';
    } else if (kind == 't') {
      out += '\t';
    } else if (kind == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += kind;
    }
  }
  return out;
}

void write_bytes(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

void flood(std::size_t count) {
  constexpr std::size_t kPiece = 65536;
  // Every piece is a window of one buffer, so that large floods cost no work per byte.
  std::string pattern(kPiece + 251, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 251);
  for (std::size_t at = 0; at < count; at += kPiece) {
    const std::string piece = pattern.substr(at % 251, std::min(count - at, kPiece));
    // Alternating keeps both pipes full at once: a parent that drains one before the other hangs.
    write_bytes(stdout, piece);
    write_bytes(stderr, piece);
  }
}

// Bytes pass through unchanged: Windows' C runtime would otherwise turn "\n" into "\r\n" on
// output and stop reading input at a ^Z.
void use_binary_streams() {
#ifdef _WIN32
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
#endif
}

// The argument that makes the fake a process that only sleeps, as the Windows spawn starts it.
constexpr const char* kSleepForever = "--fake-zib-sleep-forever";

// FAKE_ZIB_HOLD: the file is made if need be and held open, without leave to delete it, until the
// process ends.
void hold_file() {
  const char* file = std::getenv("FAKE_ZIB_HOLD");
  if (file == nullptr || *file == '\0') return;
#ifdef _WIN32
  (void)::CreateFileW(std::filesystem::path(file).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
#else
  (void)::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
#endif
}

[[noreturn]] void sleep_forever() {
  hold_file();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

long long own_id() {
#ifdef _WIN32
  return static_cast<long long>(::GetCurrentProcessId());
#else
  return static_cast<long long>(::getpid());
#endif
}

void write_id(const std::string& file, long long id) {
  std::ofstream(file, std::ios::trunc) << id << '\n';
}

#ifndef _WIN32
void detach_streams() {
  const int null = ::open("/dev/null", O_RDWR);
  for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
  if (null > 2) ::close(null);
}

// The usual double fork: the daemon is an orphan in a session of its own that ignores SIGTERM
// and holds none of the tool's streams. Its id comes back through a pipe that it closes.
long long spawn_daemon() {
  int id_pipe[2];
  if (::pipe(id_pipe) != 0) return -1;
  const pid_t first = ::fork();
  if (first < 0) return -1;
  if (first == 0) {
    ::close(id_pipe[0]);
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    ::signal(SIGTERM, SIG_IGN);
    detach_streams();
    const pid_t self = ::getpid();
    (void)!::write(id_pipe[1], &self, sizeof self);
    ::close(id_pipe[1]);
    const char* forks = std::getenv("FAKE_ZIB_DAEMON_FORKS");
    const char* children = std::getenv("FAKE_ZIB_DAEMON_CHILDREN");
    for (int n = forks != nullptr ? std::atoi(forks) : 0; n > 0; --n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const pid_t child = ::fork();
      if (child == 0) sleep_forever();
      if (child > 0 && children != nullptr) {
        std::ofstream(children, std::ios::app) << child << '\n';
      }
    }
    sleep_forever();
  }
  ::close(id_pipe[1]);
  pid_t daemon = -1;
  if (::read(id_pipe[0], &daemon, sizeof daemon) != sizeof daemon) daemon = -1;
  ::close(id_pipe[0]);
  int status = 0;
  ::waitpid(first, &status, 0);
  return daemon;
}
#endif

#ifndef _WIN32
// FAKE_ZIB_SESSIONS: children out of the fake's group, as `setsid sleep` in a tool's script.
void start_sessions(int count, const char* log) {
  for (int n = 0; n < count; ++n) {
    const pid_t child = ::fork();
    if (child != 0) continue;
    ::setsid();
    detach_streams();
    if (log != nullptr) {
      const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      const std::string line = std::to_string(::getpid()) + "\n";
      (void)!::write(fd, line.data(), line.size());
      ::close(fd);
    }
    sleep_forever();
  }
}
#endif

// Starts a process that sleeps forever, holding the fake's output streams (holder, escaped) or
// none of its streams (detached, daemon); gives its id, or -1.
long long spawn_sleeper(const std::string& kind) {
#ifdef _WIN32
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring command_line = L"\"" + self + L"\" --fake-zib-sleep-forever";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool holds = kind != "detached" && kind != "daemon";
  if (holds) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION started{};
  const auto start = [&](DWORD flags) {
    return ::CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr,
                            holds ? TRUE : FALSE, flags, nullptr, nullptr, &startup, &started) != 0;
  };
  const DWORD detached = holds ? 0 : DETACHED_PROCESS;
  // A daemon asks to leave the job; a job that allows no breakaway refuses, and it stays inside.
  const bool daemon_left =
      kind == "daemon" && start(detached | CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP);
  if (!daemon_left && !start(detached)) return -1;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return static_cast<long long>(started.dwProcessId);
#else
  if (kind == "daemon") return spawn_daemon();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (kind == "detached") {
    detach_streams();
  } else if (kind == "escaped") {
    ::setsid();
  }
  sleep_forever();
#endif
}

[[noreturn]] void crash(bool segv) {
#ifdef _WIN32
  (void)segv;
  constexpr UINT kAccessViolation = 0xC0000005;
  ::ExitProcess(kAccessViolation);
#else
  if (segv) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
  }
  std::raise(SIGKILL);
  std::abort();
#endif
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  use_binary_streams();
  const std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == kSleepForever) sleep_forever();
  const std::string command = command_suffix(args);
  const auto get = [&](const char* name) { return setting(command, name); };

  if (const auto file = get("PID")) write_id(*file, own_id());
#ifndef _WIN32
  if (const auto file = get("GROUP")) write_id(*file, static_cast<long long>(::getpgrp()));
#endif
#ifndef _WIN32
  if (get("IGNORE_TERM") == "1") ::signal(SIGTERM, SIG_IGN);
  if (get("IGNORE_ENDING") == "1") {
    for (const int ending : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::signal(ending, SIG_IGN);
  }
#endif
#ifndef _WIN32
  if (get("JOIN_PARENT_GROUP") == "1") (void)::setpgid(0, ::getpgid(::getppid()));
#endif
  if (const auto file = get("PID_LOG")) {
    std::ofstream(*file, std::ios::app) << own_id() << '\n';
  }
#ifndef _WIN32
  if (const auto count = get("SESSIONS"))
    start_sessions(std::stoi(*count), std::getenv("FAKE_ZIB_SESSIONS_LOG"));
#endif
  if (const auto kind = get("SPAWN"); kind && !kind->empty()) {
    const long long id = spawn_sleeper(*kind);
    if (const auto file = get("SPAWN_PID")) write_id(*file, id);
  }

  std::optional<std::string> input;
  if (get("READ_STDIN") == "1") {
    input.emplace(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    write_bytes(stdout, "stdin=" + std::to_string(input->size()) + ":" + *input + "\n");
  }
  if (const auto link = get("LINK")) {
    std::error_code failed;
    std::filesystem::create_directory_symlink(get("LINK_TARGET").value_or("."), *link, failed);
    if (failed) std::cerr << "fake_zib: no link " << *link << ": " << failed.message() << '\n';
  }
  if (const auto log = get("LOG")) {
    std::ofstream file(*log, std::ios::app | std::ios::binary);
    for (std::size_t i = 0; i < args.size(); ++i) file << (i == 0 ? "" : " ") << args[i];
    if (input) file << " <stdin:" << *input << ">";
    if (const auto names = get("LOG_VARIABLES")) {
      std::size_t at = 0;
      while (at <= names->size()) {
        const std::size_t end = std::min(names->find(',', at), names->size());
        const std::string name = names->substr(at, end - at);
        const char* value = std::getenv(name.c_str());
        file << " {" << name << "=" << (value != nullptr ? value : "<unset>") << "}";
        at = end + 1;
      }
    }
    file << '\n';
  }
  if (const auto memory = get("FIRST_RUN"); memory && !std::filesystem::exists(*memory)) {
    std::ofstream(*memory) << "ran\n";
    write_bytes(stderr, "first run fails\n");
    const auto code = get("FIRST_EXIT");
    return code ? std::stoi(*code) : 1;
  }
  if (get("ECHO_ENV") == "1") {
    std::string text;
    for (const auto& arg : args) text += "arg=" + arg + "\n";
    for (char** entry = envp; *entry != nullptr; ++entry)
      text += "env=" + std::string(*entry) + "\n";
    text += "cwd=" + std::filesystem::current_path().string() + "\n";
    write_bytes(stdout, text);
  }
  if (const auto ready = get("MAKE_READY"); ready && !ready->empty()) {
    const char* qmr_home = std::getenv("QMR_HOME");
    if (qmr_home != nullptr && args.size() > 2) {
      const auto path = std::filesystem::path(qmr_home) / "zibery" / args[2] / "ready";
      if (*ready == "folder") {
        std::filesystem::create_directories(path);
      } else {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "ready\n";
      }
    }
  }
  const std::size_t repeats = get("REPEAT") ? std::stoull(*get("REPEAT")) : 1;
  if (const auto out = get("STDOUT")) write_bytes(stdout, repeated(unescape(*out), repeats));
  if (const auto err = get("STDERR")) write_bytes(stderr, repeated(unescape(*err), repeats));
  if (const auto count = get("FLOOD")) flood(std::stoull(*count));
  if (const auto seconds = get("SLEEP"); seconds == "forever") {
    sleep_forever();
  } else if (seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(*seconds)));
  }
  if (const auto how = get("CRASH"); how == "1" || how == "segv") crash(how == "segv");
  if (const auto code = get("EXIT")) return std::stoi(*code);
  return 0;
}
