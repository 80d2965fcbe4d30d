// Arguments, folders, randomness, the processors, the running executable and paths on Windows.
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#include "platform/windows_command_line.hpp"

namespace gz::platform {

std::vector<std::string> process_arguments(int /*argc*/, char** /*argv*/) {
  // The narrow argv holds the ANSI code page's rendering; the wide command line holds the text.
  return split_command_line(narrow_text_lossy(::GetCommandLineW()));
}

std::filesystem::path temporary_folder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0) return {};
    if (n < folder.size()) {
      folder.resize(n);
      return folder;
    }
    folder.resize(n);  // too small: n is the size needed, with the terminator
  }
}

std::error_code create_private_directory(const std::filesystem::path& path) {
  // Without a security descriptor the folder takes the permissions of its parent; inside the
  // user's own temporary folder that admits the owner (and administrators) only.
  if (::CreateDirectoryW(path.c_str(), nullptr) != 0) return {};
  return system_error(static_cast<int>(::GetLastError())).code;
}

Result<Unit, Error> create_folders(const std::filesystem::path& path) {
  if (::CreateDirectoryW(path.c_str(), nullptr) != 0) return Unit{};
  DWORD code = ::GetLastError();
  if (code == ERROR_PATH_NOT_FOUND && path.has_relative_path() && path.parent_path() != path) {
    if (auto parent = create_folders(path.parent_path()); !parent) return parent;
    if (::CreateDirectoryW(path.c_str(), nullptr) != 0) return Unit{};
    code = ::GetLastError();
  }
  if (code == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Unit{};
    }
  }
  return Err{system_error(static_cast<int>(code), path_text(path))};
}

std::optional<std::uint64_t> os_random_u64() {
  std::uint64_t value = 0;
  const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) return std::nullopt;
  return value;
}

unsigned logical_processor_count() {
  return static_cast<unsigned>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

std::filesystem::path current_executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);  // cut off: try again with more room
  }
}

std::string path_text(const std::filesystem::path& path) {
  return narrow_text_lossy(path.native());
}

std::string path_bytes(const std::filesystem::path& path) {
  return path_text(path);
}

std::string_view executable_suffix() {
  return ".exe";
}

std::string_view system_name() {
  return "windows";
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(wide_text(text));
}

bool is_path_separator(char c) {
  // A colon names a drive: joined to a folder, "c:name" would replace the folder.
  return c == '/' || c == '\\' || c == ':';
}

}  // namespace gz::platform
