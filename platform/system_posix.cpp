// Environment, arguments, folders and randomness on POSIX.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/utf8.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {

std::optional<std::string> env_text(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool env_set_and_not_empty(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != '\0';
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path temporary_folder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

std::error_code create_private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  return system_error(errno).code;
}

Result<Unit, Error> create_folders(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return Unit{};
  int code = errno;
  if (code == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    if (auto parent = create_folders(path.parent_path()); !parent) return parent;
    if (::mkdir(path.c_str(), 0777) == 0) return Unit{};
    code = errno;
  }
  struct stat status {};
  if (code == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return Unit{};
  }
  return Err{system_error(code, path_text(path))};
}

std::optional<std::uint64_t> os_random_u64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t have = 0;
  while (have < sizeof value) {
    const ssize_t n = ::getrandom(bytes + have, sizeof value - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    have += static_cast<std::size_t>(n);
  }
  return value;
}

unsigned logical_processor_count() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 0U;
}

std::filesystem::path current_executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return path;
}

bool running_under_wine() {
  return false;
}

}  // namespace gz::platform

namespace gz::platform {

std::string path_text(const std::filesystem::path& path) {
  return decode_lossy(path.native());
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(text);
}

Result<std::string, Error> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{system_error(errno, path.native())};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      return Err{system_error(error, path.native())};
    }
  }
  ::close(fd);
  return bytes;
}

Result<Unit, Error> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Err{system_error(errno, path.native())};
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      return Err{system_error(error, path.native())};
    }
  }
  if (::close(fd) != 0) return Err{system_error(errno, path.native())};
  return Unit{};
}

Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Err{system_error(errno, to.native())};
  return Unit{};
}

}  // namespace gz::platform

std::string_view gz::platform::executable_suffix() {
  return "";
}

namespace gz::platform {
namespace {
int descriptor(StandardStream stream) {
  return stream == StandardStream::Output ? 1 : 2;
}
}  // namespace

Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor(stream), bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Err{system_error(errno)};
    }
  }
  return Unit{};
}

void ignore_broken_pipe_signal() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool is_terminal(StandardStream stream) {
  return ::isatty(descriptor(stream)) == 1;
}

}  // namespace gz::platform
