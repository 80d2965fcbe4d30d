// Reading a folder's names with FindFirstFileW and FindNextFileW.
#include <memory>
#include <string_view>

#include "platform/folder_listing.hpp"
#include "platform/system.hpp"
#include "platform/wide_text.hpp"
#include "platform/win32_calls.hpp"

namespace gz::platform {

// Walks the folder with one search handle and returns every name in narrow text, or the first
// error in place of a partial list.
Result<std::vector<FolderEntry>, Error> folder_entries(const std::filesystem::path& path) {
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = (path / L"*").wstring();
  const HANDLE found = ::FindFirstFileW(pattern.c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return Err{last_error(path_text(path))};
  struct CloseSearch {
    void operator()(HANDLE search) const { ::FindClose(search); }
  };
  // A search handle must be closed with FindClose, not CloseHandle, so OwnedHandle would not do
  // here.
  const std::unique_ptr<void, CloseSearch> search(found);
  std::vector<FolderEntry> entries;
  for (;;) {
    // FindFirstFileW has already filled in the first entry, so each turn uses the data before
    // asking for the next.
    const std::wstring_view name(data.cFileName);
    if (name != L"." && name != L"..") {
      const DWORD kinds =
          FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
      // Regular means none of these flags is set: 0x20 (archive) is regular, 0x420 (also a reparse
      // point) is not.
      entries.push_back(FolderEntry{narrow_text_lossy(name), (data.dwFileAttributes & kinds) == 0});
    }
    if (::FindNextFileW(found, &data) == 0) {
      if (::GetLastError() == ERROR_NO_MORE_FILES) return entries;
      return Err{last_error(path_text(path))};
    }
  }
}

}  // namespace gz::platform
