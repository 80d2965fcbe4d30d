// Arguments, folders, the processors and paths on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/utf8.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path temporary_folder() {
  // The first variable that is set and not empty wins: with TMPDIR empty and TMP=/var/tmp the
  // answer is /var/tmp. Whether the folder exists is not checked here.
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

std::error_code create_private_directory(const std::filesystem::path& path) {
  // An existing path fails with EEXIST, so success means this very call made the folder. The umask
  // can only take bits away from 0700.
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  return system_error(errno).code;
}

Result<Unit, Error> create_folders(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return Unit{};
  int code = errno;
  // Climbs only when a parent is missing. The recursion ends at "/" or an empty path, which have
  // no relative part.
  if (code == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    if (auto parent = create_folders(path.parent_path()); !parent) return parent;
    if (::mkdir(path.c_str(), 0777) == 0) return Unit{};
    code = errno;
  }
  struct stat status {};
  // EEXIST is success only for a folder, or a link to one, since stat follows links. This also
  // covers "a/b/": its parent "a/b" is created first, so the second mkdir finds it there.
  if (code == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return Unit{};
  }
  return Err{system_error(code, path_text(path))};
}

unsigned logical_processor_count() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf answers -1 on failure; callers get 0 for an unknown count.
  return n > 0 ? static_cast<unsigned>(n) : 0U;
}

std::string path_text(const std::filesystem::path& path) {
  return decode_lossy(path.native());
}

std::string path_bytes(const std::filesystem::path& path) {
  return path.native();
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(text);
}

std::string_view executable_suffix() {
  return "";
}

std::string_view system_name() {
#if defined(__linux__)
  return "linux";
#else
  return "posix";
#endif
}

bool is_path_separator(char c) {
  return c == '/';
}

}  // namespace gz::platform
