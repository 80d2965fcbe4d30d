// The Windows program search over the system's folders: the running executable's folder, the
// system folder, the Windows folder and PATH, as the portable search orders them.
#include <algorithm>

#include "platform/program_search.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// On success the query gives the length without the terminating null; when the buffer is too
// small, it gives the size needed with the null. So only a result below the buffer's size is a
// finished text: a path of 300 characters first gives 301, then 300 in the grown buffer.
std::wstring folder_from(UINT (*query)(LPWSTR, UINT)) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = query(folder.data(), static_cast<UINT>(folder.size()));
    // A failed query gives an empty folder, which find_program skips.
    if (n == 0) return {};
    if (n < folder.size()) {
      folder.resize(n);
      return folder;
    }
    folder.resize(n);
  }
}

// The system's functions use the WINAPI calling convention, which differs from that of
// folder_from's parameter on 32-bit x86, so plain functions wrap them.
UINT system_folder(LPWSTR buffer, UINT size) {
  return ::GetSystemDirectoryW(buffer, size);
}

UINT windows_folder(LPWSTR buffer, UINT size) {
  return ::GetWindowsDirectoryW(buffer, size);
}

std::wstring environment_value(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // An unset variable and an empty one both end here. The loop tries again because the value may
    // grow between two calls.
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);
  }
}

bool is_file(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide_text(path).c_str());
  // A folder that bears the program's name does not end the search.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

Result<std::wstring, Error> application_path(const std::string& program) {
  if (!program.empty() && !is_bare_program_name(program)) {
    // Such a path is neither tested for existence nor given ".exe".
    std::wstring path = wide_text(program);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }
  ProgramSearchFolders folders;
  folders.own_folder = path_text(current_executable_path().parent_path());
  folders.system_folder = narrow_text_lossy(folder_from(system_folder));
  folders.windows_folder = narrow_text_lossy(folder_from(windows_folder));
  folders.path_folders = split_path_variable(narrow_text_lossy(environment_value(L"PATH")));
  // An empty name must not reach find_program, which would search for a file named ".exe".
  const auto found = program.empty() ? std::nullopt : find_program(program, folders, is_file);
  if (!found) {
    Error error = system_error(ERROR_FILE_NOT_FOUND, program);
    error.description = "program not found";
    return Err{error};
  }
  return wide_text(*found);
}

}  // namespace gz::platform
