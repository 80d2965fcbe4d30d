// Child processes on POSIX: pipes, posix_spawn and waitpid; contained children lead process
// groups of their own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>
#include <mutex>
#include <thread>

#include "platform/descendants.hpp"
#include "platform/process.hpp"
#include "platform/system_error.hpp"

extern char** environ;

namespace gz::platform {
namespace {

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
    if (!overrides.contains(std::string(name))) entries.emplace_back(text);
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

// The groups of contained children that are alive, for the signal handler below: slots that it
// can read without a lock. A group that finds no free slot is not reached by a signal.
constexpr std::size_t kGroupSlots = 1024;
std::atomic<pid_t> live_groups[kGroupSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void remember_group(pid_t group) {
  for (auto& slot : live_groups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return;
  }
}

void forget_group(pid_t group) {
  for (auto& slot : live_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

// The signals that end the program from a terminal or a supervisor. Contained children no longer
// share the terminal's process group, so the program passes them on itself.
constexpr int kForwardedSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

extern "C" void forward_and_end(int signal_number) {
  const int saved_errno = errno;
  // Those that left their groups first: the groups' end wakes the threads that wait for them.
  (void)stop_descendants_in_handler();
  for (const auto& slot : live_groups) {
    if (const pid_t group = slot.load(); group > 0) ::kill(-group, signal_number);
  }
  // A child may ignore or outlast the signal; nothing outlives the program.
  for (const auto& slot : live_groups) {
    if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGKILL);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs; delivered, with its default action, as it returns.
  ::raise(signal_number);
  errno = saved_errno;
}

void forward_ending_signals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal_number : kForwardedSignals) {
      struct sigaction current {};
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      // An ignored or already handled signal is left as the program's owner set it.
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = forward_and_end;
      sigemptyset(&handler.sa_mask);
      for (const int other : kForwardedSignals) sigaddset(&handler.sa_mask, other);
      ::sigaction(signal_number, &handler, nullptr);
    }
  });
}

std::int32_t exit_code_of(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? std::int32_t{info.si_status} : std::int32_t{-1};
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

// From this capacity on, a capture buffer asks for huge pages: filling a quarter gibibyte of
// fresh 4 KiB pages costs 65536 page faults, and on virtual machines each one is dear.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20U;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20U;

void advise_huge_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  // Only advice: where the system has no huge pages to give, the buffer works as before.
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// Doubles the buffer's capacity (at least enough for `more` bytes), as appending would, but
// advises the new buffer before the old content is copied into it.
void grow_capture(std::string& bytes, std::size_t more) {
  std::string larger;
  larger.reserve(std::max(bytes.size() + more, 2 * bytes.capacity()));
  if (larger.capacity() >= kHugePagesFrom) advise_huge_pages(larger.data(), larger.capacity());
  larger.append(bytes);
  bytes.swap(larger);
}

// A capture of this size or more goes on in chunks of this size mapped straight from the system:
// a doubling buffer would hold its old and its new copy at once, up to twice what was read.
constexpr std::size_t kChunkBytes = std::size_t{8} << 20U;

class MappedChunk {
 public:
  static Result<MappedChunk, Error> map() {
    void* data =
        ::mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return Err{system_error(errno)};
    advise_huge_pages(data, kChunkBytes);
    return MappedChunk(static_cast<char*>(data));
  }
  MappedChunk(MappedChunk&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), used_(other.used_) {}
  MappedChunk& operator=(MappedChunk&&) = delete;
  MappedChunk(const MappedChunk&) = delete;
  MappedChunk& operator=(const MappedChunk&) = delete;
  ~MappedChunk() { unmap(); }

  bool full() const { return used_ == kChunkBytes; }
  std::string_view bytes() const { return {data_, used_}; }
  /// Copies in as much of `bytes` as fits; gives how much that was.
  std::size_t append(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), kChunkBytes - used_);
    std::memcpy(data_ + used_, bytes.data(), n);
    used_ += n;
    return n;
  }
  /// Gives the memory back to the system now.
  void unmap() {
    if (data_ != nullptr) ::munmap(data_, kChunkBytes);
    data_ = nullptr;
  }

 private:
  explicit MappedChunk(char* data) : data_(data) {}
  char* data_;
  std::size_t used_ = 0;
};

// What a pipe gave so far: one growing string, then chunks once it has reached kChunkBytes. The
// chunks are joined into one string at the end, each unmapped as soon as it is copied, so that at
// no time more than one chunk is held twice.
class CaptureBuffer {
 public:
  Result<Unit, Error> append(std::string_view bytes) {
    if (chunks_.empty() && head_.size() + bytes.size() <= kChunkBytes) {
      if (head_.capacity() - head_.size() < bytes.size()) grow_capture(head_, bytes.size());
      head_.append(bytes);
      return Unit{};
    }
    while (!bytes.empty()) {
      if (chunks_.empty() || chunks_.back().full()) {
        auto chunk = MappedChunk::map();
        if (!chunk) return Err{chunk.error()};
        chunks_.push_back(std::move(*chunk));
      }
      const std::size_t n = chunks_.back().append(bytes);
      bytes.remove_prefix(n);
      chunk_bytes_ += n;
    }
    return Unit{};
  }

  std::string take() {
    if (chunks_.empty()) return std::move(head_);
    std::string whole;
    whole.reserve(head_.size() + chunk_bytes_);
    advise_huge_pages(whole.data(), whole.capacity());
    whole.append(head_);
    std::string().swap(head_);
    for (MappedChunk& chunk : chunks_) {
      whole.append(chunk.bytes());
      chunk.unmap();
    }
    chunks_.clear();
    return whole;
  }

 private:
  std::string head_;
  std::vector<MappedChunk> chunks_;
  std::size_t chunk_bytes_ = 0;
};

}  // namespace

void OwnedHandle::close() {
  if (valid()) ::close(static_cast<int>(std::exchange(value_, kInvalid)));
}

Process::~Process() {
  stop_all();
}

Result<std::int32_t, Error> Process::wait() {
  if (status_) return *status_;
  // A contained child is left unreaped (WNOWAIT): see status_.
  const int flags = WEXITED | (contained_ ? WNOWAIT : 0);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(id_), &info, flags) != 0) {
    if (errno != EINTR) return Err{system_error(errno)};
  }
  status_ = exit_code_of(info);
  return *status_;
}

Result<std::optional<std::int32_t>, Error> Process::wait_until(
    std::chrono::steady_clock::time_point deadline) {
  if (status_) return std::optional<std::int32_t>(status_);
  const int flags = WEXITED | WNOHANG | (contained_ ? WNOWAIT : 0);
  // Polled: a child's end wakes nothing that a timed wait could sleep on without a handler for
  // SIGCHLD, which belongs to the program, not to this layer.
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(id_), &info, flags) != 0) {
      if (errno == EINTR) continue;
      return Err{system_error(errno)};
    }
    if (info.si_pid != 0) {
      status_ = exit_code_of(info);
      return std::optional<std::int32_t>(status_);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::optional<std::int32_t>();
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

void Process::stop_all() {
  if (!contained_ || id_ == -1) return;
  contained_ = false;
  const auto group = static_cast<pid_t>(id_);
  ::kill(-group, SIGKILL);
  // Forgotten before the child is reaped: from then on its number may name another group.
  forget_group(group);
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(group, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == group && !status_) {
    status_ = WIFEXITED(status) ? std::int32_t{WEXITSTATUS(status)} : std::int32_t{-1};
  }
}

std::int64_t Process::system_id() const {
  return id_;
}

bool is_held_group(std::int64_t group) {
  for (const auto& slot : live_groups) {
    if (group > 0 && slot.load() == group) return true;
  }
  return false;
}

Result<Child, Error> spawn(const ChildSpec& spec) {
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
  // The runner ignores SIGPIPE and may block signals on its threads; the child starts clean.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&setup.attributes, &empty);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.contained) {
    forward_ending_signals();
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
  pid_t pid = 0;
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
  return Child{std::move(input->second), std::move(output->first), std::move(error->first),
               Process(pid, spec.contained)};
}

Result<std::string, Error> read_to_end(const OwnedHandle& pipe) {
  CaptureBuffer bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(pipe.get()), buffer, sizeof buffer);
    if (n > 0) {
      auto kept = bytes.append({buffer, static_cast<std::size_t>(n)});
      if (!kept) return Err{kept.error()};
    } else if (n == 0) {
      return bytes.take();
    } else if (errno != EINTR) {
      return Err{system_error(errno)};
    }
  }
}

Result<std::size_t, Error> read_some(const OwnedHandle& pipe, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(pipe.get()), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Err{system_error(errno)};
  }
}

Result<Unit, Error> write_all(const OwnedHandle& pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(pipe.get()), bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Err{system_error(errno)};
    }
  }
  return Unit{};
}

}  // namespace gz::platform
