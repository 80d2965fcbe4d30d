// Reading a folder's names with opendir and readdir.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/folder_listing.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {

// Walks the folder once, asking the system about each name relative to the open folder, and
// returns the whole list or the first reading error, never a partial list.
Result<std::vector<FolderEntry>, Error> folder_entries(const std::filesystem::path& path) {
  struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
  };
  const std::unique_ptr<DIR, CloseFolder> folder(::opendir(path.c_str()));
  if (folder == nullptr) return Err{system_error(errno, path_text(path))};
  std::vector<FolderEntry> entries;
  for (;;) {
    // A null from readdir means either the end or a failure, and only errno tells them apart. It
    // is cleared on each turn because fstatat below may have set it.
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) {
      if (errno != 0) return Err{system_error(errno, path_text(path))};
      return entries;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat status {};
    // An entry whose status cannot be read is still listed, as not regular.
    const bool regular =
        ::fstatat(::dirfd(folder.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode);
    entries.push_back(FolderEntry{std::string(name), regular});
  }
}

}  // namespace gz::platform
