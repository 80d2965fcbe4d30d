// Environment, arguments, folders, randomness, files and standard streams on Windows.
#include <algorithm>
#include <array>
#include <limits>

#include "platform/console.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#include "platform/windows_command_line.hpp"

namespace gz::platform {
namespace {

HANDLE standard_handle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

std::optional<std::string> env_text(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return narrow_text(value);
    }
    value.resize(n);  // too small: n is the size needed, with the terminator
  }
}

bool env_set_and_not_empty(const std::string& name) {
  const std::wstring wide_name = wide_text(name);
  // One character and its terminator are room enough: any other answer than 0 means "not empty".
  std::array<wchar_t, 2> value{};
  return ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                   static_cast<DWORD>(value.size())) != 0;
}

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

bool running_under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace gz::platform

namespace gz::platform {

std::string path_text(const std::filesystem::path& path) {
  return narrow_text_lossy(path.native());
}

std::string_view executable_suffix() {
  return ".exe";
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(wide_text(text));
}

Result<std::string, Error> read_file(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text(path))};
  }
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD n = 0;
    if (::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) == 0) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(file);
      return Err{system_error(static_cast<int>(code), path_text(path))};
    }
    if (n == 0) break;
    bytes.append(buffer.data(), n);
  }
  ::CloseHandle(file);
  return bytes;
}

Result<Unit, Error> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text(path))};
  }
  while (!bytes.empty()) {
    constexpr std::size_t kMostPerWrite = 1U << 30U;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMostPerWrite));
    DWORD n = 0;
    if (::WriteFile(file, bytes.data(), chunk, &n, nullptr) == 0) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(file);
      return Err{system_error(static_cast<int>(code), path_text(path))};
    }
    bytes.remove_prefix(n);
  }
  if (::CloseHandle(file) == 0) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text(path))};
  }
  return Unit{};
}

Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text(to))};
  }
  return Unit{};
}

}  // namespace gz::platform

namespace gz::platform {

Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes) {
  const HANDLE handle = standard_handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return Err{system_error(ERROR_INVALID_HANDLE)};
  }
  while (!bytes.empty()) {
    DWORD n = 0;
    if (::WriteFile(handle, bytes.data(), chunk_size(bytes.size()), &n, nullptr) == 0) {
      return Err{system_error(static_cast<int>(::GetLastError()))};
    }
    bytes.remove_prefix(n);
  }
  return Unit{};
}

void ignore_broken_pipe_signal() {
  // Windows has no such signal: a write to a pipe without a reader fails with an error already.
}

bool is_terminal(StandardStream stream) {
  const HANDLE handle = standard_handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  // Only a console answers GetConsoleMode (the NUL device, also a character device, does not).
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode) != 0) return true;
  if (::GetFileType(handle) != FILE_TYPE_PIPE) return false;
  // The MSYS and Cygwin consoles hand their programs named pipes. The buffer holds the length
  // and the longest name the rule accepts; a longer name fails the call.
  struct {
    FILE_NAME_INFO info;
    WCHAR rest[262];
  } name{};
  if (::GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof name) == 0) return false;
  const std::size_t length = name.info.FileNameLength / sizeof(WCHAR);
  if (length > 1 + std::size(name.rest)) return false;
  std::u16string text(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(name.info.FileName[i]);
  return is_msys_pty_pipe_name(text);
}

}  // namespace gz::platform
