// The system's errors on Windows: the codes of GetLastError, worded by the system's message table.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// The codes whose kind a reader acts on, as the portable condition of that kind, the most common
// code of each kind first. The C runtime's errno values are no guide: they share a few numbers
// with these, and none of the meanings.
constexpr std::pair<DWORD, std::errc> kConditions[] = {
    {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_INVALID_DRIVE, std::errc::no_such_file_or_directory},
    {ERROR_BAD_NETPATH, std::errc::no_such_file_or_directory},
    {ERROR_BAD_NET_NAME, std::errc::no_such_file_or_directory},
    {ERROR_ACCESS_DENIED, std::errc::permission_denied},
    {ERROR_NETWORK_ACCESS_DENIED, std::errc::permission_denied},
    {ERROR_PRIVILEGE_NOT_HELD, std::errc::operation_not_permitted},
    {ERROR_ALREADY_EXISTS, std::errc::file_exists},
    {ERROR_FILE_EXISTS, std::errc::file_exists},
    {ERROR_BROKEN_PIPE, std::errc::broken_pipe},
    {ERROR_NO_DATA, std::errc::broken_pipe},
    {ERROR_PIPE_NOT_CONNECTED, std::errc::broken_pipe},
    {ERROR_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_TIMEOUT, std::errc::timed_out},
    {WAIT_TIMEOUT, std::errc::timed_out},
    {ERROR_SEM_TIMEOUT, std::errc::timed_out},
    {WSAETIMEDOUT, std::errc::timed_out},
    {WSAEINTR, std::errc::interrupted},
    {ERROR_INVALID_PARAMETER, std::errc::invalid_argument},
    {ERROR_BAD_ARGUMENTS, std::errc::invalid_argument},
    {ERROR_INVALID_NAME, std::errc::invalid_argument},
    {ERROR_INVALID_DATA, std::errc::illegal_byte_sequence},
    {ERROR_NO_UNICODE_TRANSLATION, std::errc::illegal_byte_sequence},
    {ERROR_DIRECTORY, std::errc::not_a_directory},
    {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
    {ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
    {WSAEWOULDBLOCK, std::errc::resource_unavailable_try_again},
    {ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
    {ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
    {ERROR_NOT_SUPPORTED, std::errc::not_supported},
    {ERROR_CALL_NOT_IMPLEMENTED, std::errc::function_not_supported},
    {ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
    {ERROR_BUSY, std::errc::device_or_resource_busy},
    {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
    {ERROR_LOCK_VIOLATION, std::errc::device_or_resource_busy},
    {WSAECONNREFUSED, std::errc::connection_refused},
    {WSAECONNRESET, std::errc::connection_reset},
};

struct LocalFreeDeleter {
  void operator()(wchar_t* text) const { ::LocalFree(text); }
};

// The system's whole text for `code`, its final line break left out. The standard library's
// message for the system category trims more than that (the final period), so it is not used.
std::string message_of(int code) {
  wchar_t* buffer = nullptr;
  // Inserts stay as they are: there is nothing to fill them with.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
  if (length == 0 || buffer == nullptr) return "Unknown error";
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  return narrow_text_lossy(text);
}

class WindowsErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "system"; }

  std::string message(int code) const override { return message_of(code); }

  std::error_condition default_error_condition(int code) const noexcept override {
    for (const auto& [number, condition] : kConditions) {
      if (static_cast<DWORD>(code) == number) return std::make_error_condition(condition);
    }
    return std::error_condition(code, *this);
  }
};

}  // namespace

const std::error_category& system_error_category() {
  static const WindowsErrorCategory category;
  return category;
}

Error system_error(int code, std::string path) {
  return Error{std::error_code(code, system_error_category()), {}, std::move(path)};
}

Error error_of_kind(std::errc kind, std::string description, std::string path) {
  // The first code of that kind in the table is the one the system gives most.
  for (const auto& [number, condition] : kConditions) {
    if (condition == kind) {
      Error error = system_error(static_cast<int>(number), std::move(path));
      error.description = std::move(description);
      return error;
    }
  }
  return Error{std::make_error_code(kind), std::move(description), std::move(path)};
}

}  // namespace gz::platform
