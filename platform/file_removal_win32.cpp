// Removing files and folders on Windows. A file that a process holds cannot be deleted until the
// process lets go of it, and a deleted file that is still open stays in its folder (its deletion
// pending) until the last handle closes: both pass when a stopped process has fully gone, so such
// failures are tried again for a short while, as careful Windows tools do.
// Reparse points (junctions, mounted folders, symbolic links and the like) are removed as the
// entries they are, never followed: what they lead to stays as it was.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_removal.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one removal waits, in all, for entries that are held or pending.
constexpr std::chrono::milliseconds kPatience(2000);
constexpr std::chrono::milliseconds kLongestPause(50);

bool gone(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Failures that end by themselves once the processes that hold the entry have ended.
bool passing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_DELETE_PENDING || error == ERROR_DIR_NOT_EMPTY ||
         error == ERROR_LOCK_VIOLATION;
}

class Removal {
 public:
  Removal() : deadline_(Clock::now() + kPatience) {}

  Result<Unit, Error> result() const {
    if (first_) return Err{*first_};
    return Unit{};
  }

  void remove_entry(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      // A pending deletion is as good as done here; the folder's removal waits for it.
      if (!gone(error) && error != ERROR_DELETE_PENDING) note(error, path);
      return;
    }
    make_writable(path, attributes);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder (junction or symbolic link) goes by itself; what it leads to stays.
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!folder) {
      retried(path, [&] { return ::DeleteFileW(path.c_str()) != 0; });
      return;
    }
    if (!link) empty_folder(path);
    retried(path, [&] { return ::RemoveDirectoryW(path.c_str()) != 0; });
  }

  void remove_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) make_writable(path, attributes);
    retried(path, [&] { return ::DeleteFileW(path.c_str()) != 0; });
  }

 private:
  // A read-only file cannot be deleted; the program removes what it made whatever its flags. A
  // link (any reparse point) is changed itself, through a handle that does not follow it: what it
  // leads to keeps its flags.
  static void make_writable(const std::filesystem::path& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      ::SetFileAttributesW(path.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
      return;
    }
    const HANDLE link = ::CreateFileW(
        path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE) return;
    // Only the flags that may be set; zero times leave the times as they are.
    constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes =
        (attributes & kSettable) != 0 ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(link, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(link);
  }

  void note(DWORD error, const std::filesystem::path& path) {
    if (!first_) first_ = system_error(static_cast<int>(error), path_text(path));
  }

  template <typename Attempt>
  void retried(const std::filesystem::path& path, Attempt attempt) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (attempt()) return;
      const DWORD error = ::GetLastError();
      if (gone(error)) return;
      if (!passing(error) || Clock::now() >= deadline_) {
        note(error, path);
        return;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, kLongestPause);
    }
  }

  void empty_folder(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (!gone(error) && error != ERROR_NO_MORE_FILES) note(error, path);
      return;
    }
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      remove_entry(path / name);
    } while (::FindNextFileW(search, &found) != 0);
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) note(error, path);
    ::FindClose(search);
  }

  Clock::time_point deadline_;
  std::optional<Error> first_;
};

}  // namespace

Result<Unit, Error> remove_tree(const std::filesystem::path& path) {
  Removal removal;
  removal.remove_entry(path);
  return removal.result();
}

Result<Unit, Error> remove_file(const std::filesystem::path& path) {
  Removal removal;
  removal.remove_file(path);
  return removal.result();
}

}  // namespace gz::platform
