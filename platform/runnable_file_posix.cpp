// Whether a path names a program that this user can start, on POSIX: a regular file that the
// user may execute and, for a script, whose interpreter is there to run it.
#include "platform/runnable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace gz::platform {
namespace {

std::string errno_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

// The problem with `path` as a file to execute, checked with the system's own rules: stat for
// what it is, access(X_OK) for this user's (real) permission.
std::optional<std::string> executable_problem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return "does not exist";
    return "cannot be looked at: " + errno_text(code);
  }
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  if (::access(path.c_str(), X_OK) != 0) return "is not executable by this user";
  return std::nullopt;
}

// The interpreter that a `#!` line at the start of the file names; none for a file without one
// (a compiled program) or one that cannot be read (which starting it will report).
std::optional<std::string> interpreter_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[256];
  ssize_t got = 0;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 2) return std::nullopt;
  std::string_view line(buffer, static_cast<std::size_t>(got));
  if (!line.starts_with("#!")) return std::nullopt;
  line.remove_prefix(2);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  const std::size_t end = line.find_first_of(" \t\n");
  return std::string(line.substr(0, end));
}

}  // namespace

std::optional<std::string> runnable_file_problem(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (auto problem = executable_problem(text)) return problem;
  const auto interpreter = interpreter_of(text);
  if (!interpreter) return std::nullopt;
  if (interpreter->empty()) return "has a `#!` line that names no interpreter";
  if (auto problem = executable_problem(*interpreter)) {
    return "is a script whose interpreter `" + *interpreter + "` " + *problem;
  }
  return std::nullopt;
}

}  // namespace gz::platform
