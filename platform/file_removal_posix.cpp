// Removing files and folders on POSIX: walked through folder descriptors, so that neither the depth
// of a tree nor a folder renamed meanwhile leads the walk astray. The walk holds at most two
// descriptors whatever the depth (a folder's own and, while it is read, its listing's): it gives
// up the parent's descriptor on the way down and reopens it as "..", checked to be the same
// folder, on the way up. It asks for no memory of its own, so that it goes on when the program has
// none left. A walk that finds the system short of descriptors (or memory) lets go of its own and
// walks again once no other starved walk does, waiting a moment then for what it lacks; the wait
// for a shortage that lasts is shared by every removal of the program, not made by each in turn.
// The walk stays on the file system of the tree's top: a folder on another device, or the root of a
// mount (a bind mount from the same file system too), is left as it is and named, as what is
// mounted there belongs to someone else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/file_removal.hpp"
#include "platform/mount_root.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {
namespace {

// A path that leads through something other than a folder names nothing either.
bool absent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// A folder that a process still fills while it dies is emptied again, this many times at most.
constexpr int kFolderPasses = 3;

using Clock = std::chrono::steady_clock;

// How long an open waits for a descriptor (or a listing for memory) that the system has none of:
// other threads give theirs back as their children end, which on a loaded machine takes a while.
constexpr std::chrono::milliseconds kShortagePatience{5000};
constexpr std::chrono::milliseconds kShortagePause{5};

bool is_shortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// The end of the program's wait for a shortage, shared by all its removals: a shortage that lasts
// (an address-space limit that leaves no memory for a listing) is waited out once, not by each
// removal after another. It begins with the first wait and ends once the shortage has passed
// (a wait that got what it lacked, or a removal that met no shortage).
class SharedPatience {
 public:
  static Clock::time_point end() {
    const std::lock_guard lock(mutex());
    if (end_ == Clock::time_point{}) end_ = Clock::now() + kShortagePatience;
    return end_;
  }
  static void shortage_passed() {
    const std::lock_guard lock(mutex());
    end_ = Clock::time_point{};
  }

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static inline Clock::time_point end_{};
};

// Waits a moment before a call is tried again, while it fails for want of descriptors or memory:
// for kShortagePatience at most, and no longer than the shared patience of every removal.
class Shortage {
 public:
  bool wait_more(int error) {
    if (!is_shortage(error)) return false;
    if (Clock::now() >= std::min(until_, SharedPatience::end())) return false;
    waited_ = true;
    std::this_thread::sleep_for(kShortagePause);
    return true;
  }
  /// The call succeeded: a shortage it waited for has passed.
  void overcome() const {
    if (waited_) SharedPatience::shortage_passed();
  }

 private:
  Clock::time_point until_ = Clock::now() + kShortagePatience;
  bool waited_ = false;
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entries that could not be removed from one folder, by their file number, so that a listing
// read again passes them by.
class Leftovers {
 public:
  bool contains(ino_t number) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (numbers_[i] == number) return true;
    }
    return false;
  }
  /// False when there is no room to remember one more.
  bool add(ino_t number) {
    if (count_ == kRoom) return false;
    numbers_[count_++] = number;
    return true;
  }

 private:
  static constexpr std::size_t kRoom = 64;
  ino_t numbers_[kRoom]{};
  std::size_t count_ = 0;
};

// A walk that may not wait (the first) gives up at a shortage instead: a walk that waited while
// it held a descriptor could wait for one that another waiting walk holds, each for the other.
class Removal {
 public:
  Removal(const char* top, bool may_wait) : may_wait_(may_wait) { push(top); }

  /// Whether the walk met a shortage it did not wait out (only one that may not wait does).
  bool starved() const { return starved_; }

  // Removes the entry `name` of the folder `parent` (AT_FDCWD with a whole path for the top).
  // `parent` may be given up and reopened meanwhile; -1 when the way back to it was lost.
  void remove_entry(int& parent, const char* name) {
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!absent(errno)) note(errno);
      return;
    }
    if (!device_) device_ = status.st_dev;  // the top's: the walk stays on its file system
    if (!S_ISDIR(status.st_mode)) {
      if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) {
        // A file mounted over the entry stays where it is, as a folder does.
        if (errno == EBUSY && is_mount_root(parent, name)) {
          note_mount_point();
        } else {
          note(errno);
        }
      }
      return;
    }
    for (int pass = 1;; ++pass) {
      const int failures_before = failures_;
      empty_folder(parent, name, status);
      if (parent == -1) return;
      if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return;
      const int error = errno;
      if ((error != ENOTEMPTY && error != EEXIST) || pass == kFolderPasses ||
          failures_ != failures_before) {
        if (failures_ == failures_before) note(error);
        return;
      }
    }
  }

  /// The first failure of an entry that is still there; a tree that is gone is removed, whatever
  /// failed on the way.
  Result<Unit, Error> result(const std::filesystem::path& top) const {
    struct stat status {};
    if (::lstat(top.c_str(), &status) != 0 && absent(errno)) return Unit{};
    // Named only while it is there: a later pass may have removed it after all.
    if (first_ && (::lstat(first_->path.c_str(), &status) == 0 || !absent(errno))) {
      return Err{*first_};
    }
    if (first_) {
      try {
        return Err{system_error(ENOTEMPTY, top.native())};
      } catch (const std::bad_alloc&) {
      }
    }
    // What went wrong could not even be written down for want of memory.
    return Err{Error{
        std::error_code(out_of_memory_ ? ENOMEM : ENOTEMPTY, system_error_category()), {}, {}}};
  }

 private:
  void note(int error) {
    ++failures_;
    if (first_) return;
    try {
      first_ = system_error(error, std::string(path_, length_) + (path_cut_ ? "..." : ""));
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
    }
  }

  // A mount inside the tree is named before any other failure: it is what only its owner can
  // undo (by unmounting it), and what it holds is not the tree's.
  void note_mount_point() {
    ++failures_;
    if (first_is_mount_point_) return;
    try {
      Error error = system_error(EBUSY, std::string(path_, length_) + (path_cut_ ? "..." : ""));
      error.description = "is a mount point: not removed";
      first_ = std::move(error);
      first_is_mount_point_ = true;
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
    }
  }

  // The path of the entry at hand, for messages: kept in place, so that it needs no memory.
  std::size_t push(const char* name) {
    const std::size_t before = length_;
    const std::size_t separator = length_ > 0 ? 1 : 0;
    const std::size_t size = std::strlen(name);
    if (path_cut_ || length_ + separator + size >= sizeof path_) {
      path_cut_ = true;
      return before;
    }
    if (separator != 0) path_[length_++] = '/';
    std::memcpy(path_ + length_, name, size);
    length_ += size;
    return before;
  }
  void pop(std::size_t before, bool was_cut) {
    length_ = before;
    path_cut_ = was_cut;
  }

  // Removes everything in the folder `name` of `parent`, which `self` describes.
  void empty_folder(int& parent, const char* name, const struct stat& self) {
    const int fd = open_folder(parent, name, O_NOFOLLOW);
    if (fd < 0) {
      if (!absent(errno)) note(errno);
      return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !same_file(opened, self)) {
      ::close(fd);  // replaced meanwhile: not the folder that was found
      return;
    }
    // Looked at once open, so that a mount made meanwhile is either seen here or not entered:
    // the descriptor holds the folder that was found, not what was mounted over it later.
    if (opened.st_dev != *device_ || is_mount_root(fd, "")) {
      ::close(fd);
      note_mount_point();
      return;
    }
    // The parent's descriptor is given up while the walk is below it (the top's AT_FDCWD is none).
    struct stat parent_status {};
    const bool gives_up_parent = parent != AT_FDCWD && ::fstat(parent, &parent_status) == 0;
    if (gives_up_parent) {
      ::close(parent);
      parent = -1;
    }
    int folder = fd;
    clear(folder);
    if (gives_up_parent && folder != -1) {
      parent = open_folder(folder, "..", 0);
      struct stat found {};
      if (parent >= 0 && (::fstat(parent, &found) != 0 || !same_file(found, parent_status))) {
        ::close(parent);
        parent = -1;
        errno = ESTALE;  // the folder was moved out of its parent meanwhile
      }
      if (parent < 0) note(errno);
    }
    if (folder != -1) ::close(folder);
  }

  // Removes every entry of the open folder `folder`. A listing is read until it meets a folder,
  // which is entered once the listing is closed, and then read again from its start: only one
  // listing is open at a time. `folder` becomes -1 when the way back to it was lost.
  void clear(int& folder) {
    const bool was_cut = path_cut_;
    Leftovers leftovers;
    for (bool again = true; again;) {
      again = false;
      const int listed = open_folder(folder, ".", 0);
      if (listed < 0) {
        note(errno);
        return;
      }
      DIR* listing = open_listing(listed);
      if (listing == nullptr) {
        note(errno);
        ::close(listed);
        return;
      }
      for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
          if (errno != 0) note(errno);
          break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (leftovers.contains(status.st_ino)) continue;
        char name[sizeof entry->d_name];
        std::memcpy(name, entry->d_name, sizeof name);
        const bool is_folder = S_ISDIR(status.st_mode);
        if (is_folder) {
          ::closedir(listing);
          listing = nullptr;
        }
        const std::size_t before = push(name);
        const int failures_before = failures_;
        remove_entry(folder, name);
        pop(before, was_cut);
        if (folder == -1) break;
        // What stays is passed by from now on; when there is no room to remember it, the folder
        // is left as it is after this listing.
        const bool remembered = failures_ == failures_before || leftovers.add(status.st_ino);
        if (is_folder) {
          again = remembered;
          break;
        }
        if (!remembered) break;
      }
      if (listing != nullptr) ::closedir(listing);
      if (folder == -1) return;
    }
  }

  // Opens the folder `name` of `parent`, waiting a moment for a descriptor where the walk may.
  int open_folder(int parent, const char* name, int extra_flags) {
    Shortage shortage;
    for (;;) {
      const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
      if (fd >= 0) {
        shortage.overcome();
        return fd;
      }
      const int error = errno;
      if (!may_wait_ && is_shortage(error)) starved_ = true;
      if (!may_wait_ || !shortage.wait_more(error)) {
        errno = error;
        return -1;
      }
    }
  }

  // A listing of the open folder `fd`, which it takes over; null (and `fd` still open) when the
  // system has no memory for one.
  DIR* open_listing(int fd) {
    Shortage shortage;
    for (;;) {
      if (DIR* listing = ::fdopendir(fd)) {
        shortage.overcome();
        return listing;
      }
      const int error = errno;
      if (!may_wait_ && is_shortage(error)) starved_ = true;
      if (!may_wait_ || !shortage.wait_more(error)) {
        errno = error;
        return nullptr;
      }
    }
  }

  const bool may_wait_;
  bool starved_ = false;
  char path_[4096];
  std::size_t length_ = 0;
  bool path_cut_ = false;
  std::optional<Error> first_;
  bool first_is_mount_point_ = false;
  // The device of the tree's top, once it has been looked at.
  std::optional<dev_t> device_;
  bool out_of_memory_ = false;
  int failures_ = 0;
};

}  // namespace

Result<Unit, Error> remove_tree(const std::filesystem::path& path) {
  {
    Removal removal(path.c_str(), false);
    int top = AT_FDCWD;
    removal.remove_entry(top, path.c_str());
    if (!removal.starved()) {
      // The system had what the walk needed: a shortage met later is waited for anew.
      SharedPatience::shortage_passed();
      return removal.result(path);
    }
  }
  // The walk let go of its descriptors at a shortage. Walks that starved go again one at a time,
  // the one walking waiting for descriptors while the others wait here holding none, so that the
  // descriptors that the tests' children and the other walks give back come to it.
  static std::mutex starved_walks;
  const std::lock_guard one_at_a_time(starved_walks);
  Removal removal(path.c_str(), true);
  int top = AT_FDCWD;
  removal.remove_entry(top, path.c_str());
  return removal.result(path);
}

Result<Unit, Error> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && !absent(errno)) return Err{system_error(errno, path.native())};
  return Unit{};
}

}  // namespace gz::platform
