// The Windows program search for bare program names, over folder texts and an existence test.
#pragma once

// Portable on purpose, so that its order and its ".exe" rule are checked on every system; only
// application_path, which asks the system for its folders, is defined on Windows alone.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

/// The folders searched, in the order they are tried. Texts are UTF-8 Windows paths.
struct ProgramSearchFolders {
  std::string own_folder;      // the folder of the running executable
  std::string system_folder;   // GetSystemDirectoryW
  std::string windows_folder;  // GetWindowsDirectoryW
  std::vector<std::string> path_folders;
};

/// True when `program` names no folder or drive: no backslash, slash or colon in it.
bool is_bare_program_name(std::string_view program);

/// `name` with ".exe" appended when it has no extension (no dot in it).
std::string with_executable_extension(std::string_view name);

/// The folders of a PATH value: split at semicolons outside double quotes, the quotes removed,
/// empty entries left out.
std::vector<std::string> split_path_variable(std::string_view value);

/// `folder` and `name` joined with one backslash.
std::string join_folder(std::string_view folder, std::string_view name);

/// The first file that exists among the folders, in order, of the bare `name` with the ".exe"
/// rule applied; none when no folder holds it.
std::optional<std::string> find_program(std::string_view name, const ProgramSearchFolders& folders,
                                        const std::function<bool(const std::string&)>& exists);

/// The file that starting `program` runs: a bare name through find_program over this system's
/// folders (the running executable's, the system folder, the Windows folder, then PATH), anything
/// else as given with its slashes made backslashes. A name found nowhere, or an empty one, gives
/// ERROR_FILE_NOT_FOUND about `program`, described as "program not found". Windows builds only.
Result<std::wstring, Error> application_path(const std::string& program);

}  // namespace gz::platform
