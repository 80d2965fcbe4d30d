// Standard output and error on Windows: the standard handles, consoles and MSYS or Cygwin pipes.
#include <iterator>
#include <string>

#include "platform/console.hpp"
#include "platform/standard_stream.hpp"
#include "platform/standard_stream_system.hpp"
#include "platform/win32_calls.hpp"

namespace gz::platform {
namespace {

HANDLE standard_handle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

Result<Unit, Error> write_standard_directly(StandardStream stream, std::string_view bytes) {
  const HANDLE handle = standard_handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return Err{system_error(ERROR_INVALID_HANDLE)};
  }
  while (!bytes.empty()) {
    DWORD n = 0;
    if (::WriteFile(handle, bytes.data(), chunk_size(bytes.size()), &n, nullptr) == 0) {
      return Err{last_error()};
    }
    bytes.remove_prefix(n);
  }
  return Unit{};
}

void hold_standard_descriptors() {
  // Handles are never numbered as the standard streams: nothing to hold.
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
