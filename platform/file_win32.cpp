// Files on Windows: CreateFileW, ReadFile, WriteFile, CloseHandle and MoveFileExW, each failure its
// system code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/win32_calls.hpp"

namespace gz::platform {

// Creates and writes output files, reads whole files, moves one file over another and checks what
// kind of entry a path names. A writer calls create, then write_all as often as needed, then
// close; the OutputFile carries the open handle along with the path's text, so that later errors
// can name the file. CreateOrEmpty goes through refuse_all_but_file first, because CREATE_ALWAYS
// would follow a link and empty the file it leads to. The refuse functions succeed when they
// cannot look at the entry, which leaves the verdict to the call that really opens it.
Result<OutputFile, Error> OutputFile::create(const std::filesystem::path& path, Creation creation) {
  if (creation == Creation::CreateOrEmpty) {
    if (auto refused = refuse_all_but_file(path); !refused) return Err{refused.error()};
  }
  // CREATE_NEW fails on any existing name, a link included, and never opens what is there.
  const DWORD disposition = creation == Creation::New ? CREATE_NEW : CREATE_ALWAYS;
  // While the file is open, others may read, rename or delete it, but cannot open it for writing.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Err{last_error(path_text(path))};
  return OutputFile(OwnedHandle(as_value(file)), path_text(path));
}

Result<Unit, Error> OutputFile::write_all(std::string_view bytes) {
  // WriteFile counts in 32 bits, so a long view goes out in pieces. If 4 of 10 bytes are written,
  // the next turn starts at the fifth with 6 left. An empty view writes nothing and succeeds.
  while (!bytes.empty()) {
    DWORD n = 0;
    if (::WriteFile(as_handle(handle_.get()), bytes.data(), chunk_size(bytes.size()), &n,
                    nullptr) == 0) {
      return Err{last_error(path_text_)};
    }
    bytes.remove_prefix(n);
  }
  return Unit{};
}

Result<Unit, Error> OutputFile::close() {
  if (!handle_.valid()) return Unit{};
  // The handle is released before the call, so the destructor cannot close it a second time even
  // when this fails. OwnedHandle drops closing errors; here they are returned.
  if (::CloseHandle(as_handle(handle_.release())) == 0) return Err{last_error(path_text_)};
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

Result<Unit, Error> OutputFile::take_permissions_of(const std::filesystem::path& /*other*/) {
  return Unit{};
}

Result<Unit, Error> refuse_all_but_file(const std::filesystem::path& path) {
  // The entry itself, never what a link points at; only its kind is asked for.
  const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened, and would pass below as if
  // nothing were there.
  const HANDLE opened =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return Unit{};  // nothing there, or its creation says
  const OwnedHandle entry(as_value(opened));
  const char* kind = nullptr;
  const DWORD type = ::GetFileType(opened);
  if (type == FILE_TYPE_CHAR) {
    kind = "a character device";
  } else if (type == FILE_TYPE_PIPE) {
    kind = "a pipe";
  } else if (type != FILE_TYPE_DISK) {
    kind = "an entry of another kind";
  } else {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(opened, &information) == 0) return Unit{};
    // Links are tested before folders because a junction carries both flags: 0x410 is 0x400
    // (reparse point) plus 0x10 (directory), and is reported as a link.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      kind = "a link (a reparse point)";
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return refuse_folder(path);
    }
  }
  if (kind == nullptr) return Unit{};
  return Err{error_of_kind(std::errc::invalid_argument,
                           "it is " + std::string(kind) + ", not a regular file", path_text(path))};
}

Result<Unit, Error> refuse_read_only(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Unit{};
  constexpr DWORD kNotAFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  // Only a plain file's read-only flag counts, as on a folder it does not stop files being made
  // inside. So 0x21 (archive, read-only) is refused, while 0x11 (directory, read-only) passes.
  if ((attributes & kNotAFile) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return Unit{};
  return Err{error_of_kind(std::errc::permission_denied, "it is read-only", path_text(path))};
}

namespace {

// The volume and file index of what `path` names, links followed; none when it cannot be opened.
std::optional<std::pair<DWORD, std::uint64_t>> file_identity(const std::filesystem::path& path) {
  const HANDLE opened =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  const OwnedHandle entry(as_value(opened));
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(opened, &information) == 0) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  const std::uint64_t index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) | information.nFileIndexLow;
  return std::pair{information.dwVolumeSerialNumber, index};
}

}  // namespace

// Two hard links to one file compare equal, as does a link with its target. If either path cannot
// be opened the answer is false, even when both are the same text.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = file_identity(a);
  const auto second = file_identity(b);
  return first && second && *first == *second;
}

Result<std::string, Error> read_file(const std::filesystem::path& path) {
  const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return Err{last_error(path_text(path))};
  const OwnedHandle file(as_value(opened));
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD n = 0;
    if (::ReadFile(opened, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) == 0) {
      return Err{last_error(path_text(path))};
    }
    // A successful read of zero bytes marks the end. A file of 70000 bytes comes as 65536, then
    // 4464, then 0; an empty file gives an empty string.
    if (n == 0) return bytes;
    bytes.append(buffer.data(), n);
  }
}

Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy. The
  // error names the target, even when the source is what is missing.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    return Err{last_error(path_text(to))};
  }
  return Unit{};
}

}  // namespace gz::platform
