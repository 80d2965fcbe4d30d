// Output files on Windows: CreateFileW, WriteFile and CloseHandle, each failure its system code.
#include <algorithm>
#include <utility>

#include "platform/output_file.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);  // NOLINT: a HANDLE kept as a number
}

}  // namespace

Result<OutputFile, Error> OutputFile::create(const std::filesystem::path& path, Creation creation) {
  // CREATE_NEW fails on any existing name, a link included, and never opens what is there.
  const DWORD disposition = creation == Creation::New ? CREATE_NEW : CREATE_ALWAYS;
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text(path))};
  }
  return OutputFile(OwnedHandle(reinterpret_cast<std::intptr_t>(file)), path_text(path));
}

Result<Unit, Error> OutputFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    constexpr std::size_t kMostPerWrite = 1U << 30U;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMostPerWrite));
    DWORD n = 0;
    if (::WriteFile(as_handle(handle_.get()), bytes.data(), chunk, &n, nullptr) == 0) {
      return Err{system_error(static_cast<int>(::GetLastError()), path_text_)};
    }
    bytes.remove_prefix(n);
  }
  return Unit{};
}

Result<Unit, Error> OutputFile::close() {
  if (!handle_.valid()) return Unit{};
  if (::CloseHandle(as_handle(handle_.release())) == 0) {
    return Err{system_error(static_cast<int>(::GetLastError()), path_text_)};
  }
  return Unit{};
}

Result<Unit, Error> refuse_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // What CreateFileW gives for a folder opened to be written as a file.
    return Err{system_error(ERROR_ACCESS_DENIED, path_text(path))};
  }
  return Unit{};
}

}  // namespace gz::platform
