// Removing files and folders on POSIX: walked through folder descriptors, so that neither the depth
// of a tree nor a folder renamed meanwhile leads the walk astray.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/file_removal.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {
namespace {

// A path that leads through something other than a folder names nothing either.
bool absent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// A folder that a process still fills while it dies is emptied again, this many times at most.
constexpr int kFolderPasses = 3;

class Removal {
 public:
  void note(int error, const std::filesystem::path& path) {
    ++failures_;
    if (!first_) first_ = system_error(error, path.native());
  }
  Result<Unit, Error> result() const {
    if (first_) return Err{*first_};
    return Unit{};
  }

  // Removes the entry `name` of the folder `parent` (AT_FDCWD with a whole path for the top).
  void remove_entry(int parent, const char* name, const std::filesystem::path& path) {
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!absent(errno)) note(errno, path);
      return;
    }
    if (!S_ISDIR(status.st_mode)) {
      if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) note(errno, path);
      return;
    }
    for (int pass = 1;; ++pass) {
      const int failures_before = failures_;
      empty_folder(parent, name, path);
      if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return;
      const int error = errno;
      if ((error != ENOTEMPTY && error != EEXIST) || pass == kFolderPasses ||
          failures_ != failures_before) {
        note(error, path);
        return;
      }
    }
  }

 private:
  void empty_folder(int parent, const char* name, const std::filesystem::path& path) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) note(errno, path);
      return;
    }
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
      note(errno, path);
      ::close(fd);
      return;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(folder);
      if (entry == nullptr) {
        if (errno != 0) note(errno, path);
        break;
      }
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      remove_entry(::dirfd(folder), entry->d_name, path / entry->d_name);
    }
    ::closedir(folder);
  }

  std::optional<Error> first_;
  int failures_ = 0;
};

}  // namespace

Result<Unit, Error> remove_tree(const std::filesystem::path& path) {
  Removal removal;
  removal.remove_entry(AT_FDCWD, path.c_str(), path);
  return removal.result();
}

Result<Unit, Error> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && !absent(errno)) return Err{system_error(errno, path.native())};
  return Unit{};
}

}  // namespace gz::platform
