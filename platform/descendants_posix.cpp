// Leftover descendants on POSIX. Linux: the program is the child subreaper, finds its descendants
// through /proc and stops them by id. Everything here may run in a signal handler: only open,
// read, write, kill, waitpid and nanosleep, on fixed buffers. Other systems offer neither, and
// nothing is done there.
#include "platform/descendants.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/process.hpp"
#endif

namespace gz::platform {

#ifdef __linux__
namespace {

// Descendants followed in one scan, and processes stopped in one call: a tool that leaves more
// behind is a fork bomb, and what is beyond these is left to the next round or cycle.
constexpr std::size_t kMaxProcesses = 2048;
// Processes named in the report; the rest are counted.
constexpr std::size_t kMaxNamed = 256;
constexpr std::size_t kCommandBytes = 512;
// Freezing ends when a round finds nothing new and everything frozen has stopped; each round
// after the first waits a moment for the stop signals to land.
constexpr int kFreezeRounds = 400;
// Reaping waits this many pauses at most for the killed processes to end and reach this program.
constexpr int kReapPauses = 1000;
constexpr long kPauseNanoseconds = 2'000'000;
// Freeze, kill, reap, and again while a cycle still finds something.
constexpr int kCycles = 8;

void pause_briefly() {
  timespec pause{0, kPauseNanoseconds};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

class PidSet {
 public:
  bool contains(pid_t pid) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (pids_[i] == pid) return true;
    }
    return false;
  }
  // Whether it was added: false when present or full.
  bool add(pid_t pid) {
    if (size_ == kMaxProcesses || contains(pid)) return false;
    pids_[size_++] = pid;
    return true;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  pid_t operator[](std::size_t i) const { return pids_[i]; }

 private:
  pid_t pids_[kMaxProcesses];
  std::size_t size_ = 0;
};

// Writes the decimal digits of `value` at `out`; gives the end.
char* write_number(char* out, std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Reads /proc/<pid>/<file> into `buffer`; gives the byte count, or -1.
ssize_t read_proc(pid_t pid, const char* file, char* buffer, std::size_t size) {
  char path[64] = "/proc/";
  char* end = write_number(path + 6, static_cast<std::uint64_t>(pid));
  *end++ = '/';
  const std::size_t name = std::strlen(file);
  std::memcpy(end, file, name + 1);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(fd, buffer + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return static_cast<ssize_t>(total);
}

struct ProcStat {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char name[32] = {};
  std::size_t name_size = 0;
};

bool read_number(const char*& at, const char* end, pid_t& value) {
  while (at < end && *at == ' ') ++at;
  if (at == end || *at < '0' || *at > '9') return false;
  value = 0;
  while (at < end && *at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return true;
}

// "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
bool read_stat(pid_t pid, ProcStat& info) {
  char buffer[512];
  const ssize_t n = read_proc(pid, "stat", buffer, sizeof buffer);
  if (n <= 0) return false;
  const char* end = buffer + n;
  const char* open =
      static_cast<const char*>(std::memchr(buffer, '(', static_cast<std::size_t>(n)));
  const char* close = nullptr;
  for (const char* at = end; at > buffer; --at) {
    if (at[-1] == ')') {
      close = at - 1;
      break;
    }
  }
  if (open == nullptr || close == nullptr || close < open || end - close < 4) return false;
  info.name_size =
      std::min<std::size_t>(static_cast<std::size_t>(close - open - 1), sizeof info.name);
  std::memcpy(info.name, open + 1, info.name_size);
  const char* at = close + 2;
  info.state = *at++;
  return read_number(at, end, info.parent) && read_number(at, end, info.group);
}

bool ended(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

// Calls visit(pid) for every process in /proc.
template <class Visit>
void for_each_process(Visit visit) {
  const int fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buffer[8192];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Each record: inode (8 bytes), offset (8), record length (2), type (1), name.
    for (long at = 0; at < n;) {
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      at += length;
      if (*name < '1' || *name > '9') continue;
      pid_t pid = 0;
      while (*name >= '0' && *name <= '9') pid = pid * 10 + (*name++ - '0');
      if (*name == '\0') visit(pid);
    }
  }
  ::close(fd);
}

// Every process below this one, this one first.
void collect_descendants(PidSet& tree) {
  tree.clear();
  tree.add(::getpid());
  // A pass adds at least one level; most add all, as children are numbered after their parents.
  for (;;) {
    bool grew = false;
    for_each_process([&](pid_t pid) {
      if (tree.contains(pid)) return;
      ProcStat info;
      if (read_stat(pid, info) && tree.contains(info.parent)) grew = tree.add(pid) || grew;
    });
    if (!grew) return;
  }
}

struct Named {
  pid_t id;
  std::size_t size;
  char command[kCommandBytes];
};

struct Ledger {
  PidSet tree;
  PidSet stopped;   // this cycle's, in the order they were frozen
  PidSet resolved;  // of those, the ones that need no more waiting
  std::size_t named = 0;
  Named names[kMaxNamed];
};

Ledger ledger;
std::atomic<bool> busy{false};

// Whether a byte may stand in a command line unquoted, as a POSIX shell reads it.
bool plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_@%+=:,./-", c) != nullptr || c >= 0x80;
}

class TextOut {
 public:
  TextOut(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  void put(char c) {
    if (size_ < capacity_) data_[size_++] = c;
  }
  void put(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) put(text[i]);
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void put_number(std::uint64_t value) {
    char digits[24];
    put(digits, static_cast<std::size_t>(write_number(digits, value) - digits));
  }
  std::size_t size() const { return size_; }
  bool full() const { return size_ == capacity_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// One argument as a shell reads it back: bare when plain, else in single quotes, or in $'...'
// with \xHH for the bytes that are not printable.
void put_argument(TextOut& out, const char* arg, std::size_t size) {
  bool bare = size > 0;
  bool printable = true;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(arg[i]);
    bare = bare && plain(c);
    printable = printable && c >= 0x20 && c != 0x7F;
  }
  if (bare) {
    out.put(arg, size);
  } else if (printable) {
    out.put('\'');
    for (std::size_t i = 0; i < size; ++i) {
      if (arg[i] == '\'') {
        out.put("'\\''");
      } else {
        out.put(arg[i]);
      }
    }
    out.put('\'');
  } else {
    out.put("$'");
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(arg[i]);
      if (c < 0x20 || c == 0x7F) {
        constexpr char kHex[] = "0123456789abcdef";
        out.put("\\x");
        out.put(kHex[c >> 4U]);
        out.put(kHex[c & 0xFU]);
      } else {
        if (c == '\'' || c == '\\') out.put('\\');
        out.put(static_cast<char>(c));
      }
    }
    out.put('\'');
  }
}

bool named(pid_t pid) {
  for (std::size_t i = 0; i < ledger.named; ++i) {
    if (ledger.names[i].id == pid) return true;
  }
  return false;
}

// Notes the command line of a frozen process: its arguments, or [name] when it has none (a
// process that is ending).
void name_process(pid_t pid, const ProcStat& info) {
  if (ledger.named == kMaxNamed) return;
  Named& entry = ledger.names[ledger.named++];
  entry.id = pid;
  TextOut out(entry.command, sizeof entry.command);
  char raw[4096];
  const ssize_t n = read_proc(pid, "cmdline", raw, sizeof raw);
  if (n <= 0) {
    out.put('[');
    out.put(info.name, info.name_size);
    out.put(']');
  } else {
    // Arguments end with a NUL each; a longer command line than was read ends in "...".
    std::size_t at = 0;
    const auto size = static_cast<std::size_t>(n);
    while (at < size && !out.full()) {
      const char* end = static_cast<const char*>(std::memchr(raw + at, '\0', size - at));
      const std::size_t length =
          end == nullptr ? size - at : static_cast<std::size_t>(end - raw) - at;
      if (at > 0) out.put(' ');
      put_argument(out, raw + at, length);
      at += length + 1;
    }
    if (size == sizeof raw) out.put("...");
  }
  if (out.full()) {
    std::memcpy(entry.command + sizeof entry.command - 3, "...", 3);
  }
  entry.size = out.size();
}

// Freezes every descendant outside a held group with a signal it cannot ignore, until a round
// finds nothing new and all of them have stopped. Gives how many it froze.
std::size_t freeze() {
  const pid_t self = ::getpid();
  std::size_t frozen = 0;
  for (int round = 0; round < kFreezeRounds; ++round) {
    if (round > 0) pause_briefly();
    bool more = false;
    collect_descendants(ledger.tree);
    for (std::size_t i = 0; i < ledger.tree.size(); ++i) {
      const pid_t pid = ledger.tree[i];
      ProcStat info;
      if (pid == self || !read_stat(pid, info) || is_held_group(info.group)) continue;
      if (ledger.stopped.contains(pid)) {
        // A stop signal lands when its process next runs: until then it may still fork.
        if (info.state != 'T' && info.state != 't' && !ended(info.state)) more = true;
        continue;
      }
      if (ended(info.state)) continue;
      ::kill(pid, SIGSTOP);
      // One that a cycle before could not reap (stuck in the system) is not counted twice.
      if (ledger.stopped.add(pid) && !named(pid)) {
        name_process(pid, info);
        ++frozen;
      }
      more = true;
    }
    if (!more) break;
  }
  return frozen;
}

// Reaps the ended children of this program that no held group claims: killed processes and
// orphans that ended on their own.
void reap_orphans(pid_t self) {
  collect_descendants(ledger.tree);
  for (std::size_t i = 0; i < ledger.tree.size(); ++i) {
    const pid_t pid = ledger.tree[i];
    ProcStat info;
    if (pid == self || !read_stat(pid, info)) continue;
    if (info.parent == self && ended(info.state) && !is_held_group(info.group)) {
      int status = 0;
      (void)::waitpid(pid, &status, WNOHANG);
    }
  }
}

// Kills what was frozen. With `wait`, waits a bounded time until each is reaped here or by
// another descendant, or is an ended child of a process outside this program's reach; without,
// reaps what has ended already and leaves the rest to whoever adopts them when the program ends.
void kill_and_reap(bool wait) {
  const pid_t self = ::getpid();
  for (std::size_t i = 0; i < ledger.stopped.size(); ++i) ::kill(ledger.stopped[i], SIGKILL);
  ledger.resolved.clear();
  for (int pause = 0; pause < kReapPauses; ++pause) {
    bool pending = false;
    for (std::size_t i = 0; i < ledger.stopped.size(); ++i) {
      const pid_t pid = ledger.stopped[i];
      if (ledger.resolved.contains(pid)) continue;
      int status = 0;
      const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
      if (reaped == pid) {
        ledger.resolved.add(pid);
        continue;
      }
      // Our child, not ended yet.
      if (reaped == 0 || errno == EINTR) {
        pending = true;
        continue;
      }
      // Another's child: it comes to us once its parent, if it is being killed too, has ended.
      ProcStat info;
      if (read_stat(pid, info) && (!ended(info.state) || ledger.stopped.contains(info.parent))) {
        pending = true;
      } else {
        ledger.resolved.add(pid);
      }
    }
    if (!pending || !wait) break;
    pause_briefly();
  }
  if (wait) reap_orphans(self);
}

void write_all_to_error(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void report(std::size_t count) {
  char line[kCommandBytes + 64];
  TextOut head(line, sizeof line);
  head.put("stopped ");
  head.put_number(count);
  head.put(count == 1 ? " process that outlived its tool:\n"
                      : " processes that outlived their tools:\n");
  write_all_to_error(line, head.size());
  for (std::size_t i = 0; i < ledger.named; ++i) {
    TextOut out(line, sizeof line);
    out.put("  pid ");
    out.put_number(static_cast<std::uint64_t>(ledger.names[i].id));
    out.put(": ");
    out.put(ledger.names[i].command, ledger.names[i].size);
    out.put('\n');
    write_all_to_error(line, out.size());
  }
  if (count > ledger.named) {
    TextOut out(line, sizeof line);
    out.put("  and ");
    out.put_number(count - ledger.named);
    out.put(" more\n");
    write_all_to_error(line, out.size());
  }
}

std::size_t stop(bool wait) {
  if (busy.exchange(true)) {
    // A handler that interrupted a stop under way: what that one froze would stay frozen forever
    // once the program has ended.
    for (std::size_t i = 0; i < ledger.stopped.size(); ++i) ::kill(ledger.stopped[i], SIGKILL);
    return 0;
  }
  const int saved_errno = errno;
  ledger.named = 0;
  std::size_t count = 0;
  // Without waiting, what was killed may still be seen: one cycle, as freezing already looks until
  // nothing new turns up.
  for (int cycle = 0; cycle < (wait ? kCycles : 1); ++cycle) {
    // A number once reaped may name another process by now: each cycle keeps only its own.
    ledger.stopped.clear();
    const std::size_t frozen = freeze();
    kill_and_reap(wait);
    if (frozen == 0) break;
    count += frozen;
  }
  if (count > 0) report(count);
  errno = saved_errno;
  busy.store(false);
  return count;
}

}  // namespace

bool adopt_orphans() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

std::size_t stop_descendants() {
  return stop(true);
}

std::size_t stop_descendants_in_handler() {
  return stop(false);
}

#else

bool adopt_orphans() {
  return false;
}

std::size_t stop_descendants() {
  return 0;
}

std::size_t stop_descendants_in_handler() {
  return 0;
}

#endif

}  // namespace gz::platform
