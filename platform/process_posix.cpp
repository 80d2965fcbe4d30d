// Child processes on POSIX: pipes, posix_spawn and waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/process.hpp"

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

void advise_huge_pages(std::string& bytes) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes.capacity()) & ~(kHugePage - 1);
  // Only advice: where the system has no huge pages to give, the buffer works as before.
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}

// Doubles the buffer's capacity (at least enough for `more` bytes), as appending would, but
// advises the new buffer before the old content is copied into it.
void grow_capture(std::string& bytes, std::size_t more) {
  std::string larger;
  larger.reserve(std::max(bytes.size() + more, 2 * bytes.capacity()));
  if (larger.capacity() >= kHugePagesFrom) advise_huge_pages(larger);
  larger.append(bytes);
  bytes.swap(larger);
}

}  // namespace

void OwnedHandle::close() {
  if (valid()) ::close(static_cast<int>(std::exchange(value_, kInvalid)));
}

Process::~Process() = default;

Result<std::int32_t, Error> Process::wait() {
  int status = 0;
  for (;;) {
    if (::waitpid(static_cast<pid_t>(id_), &status, 0) >= 0) break;
    if (errno != EINTR) return Err{system_error(errno)};
  }
  if (WIFEXITED(status)) return std::int32_t{WEXITSTATUS(status)};
  return std::int32_t{-1};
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
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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
  return Child{std::move(input->second), std::move(output->first), std::move(error->first),
               Process(pid)};
}

Result<std::string, Error> read_to_end(const OwnedHandle& pipe) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(pipe.get()), buffer, sizeof buffer);
    if (n > 0) {
      const auto size = static_cast<std::size_t>(n);
      if (bytes.capacity() - bytes.size() < size) grow_capture(bytes, size);
      bytes.append(buffer, size);
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      return Err{system_error(errno)};
    }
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
