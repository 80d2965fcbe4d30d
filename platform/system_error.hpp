// The system's own errors: its error numbers, with the system's message and kind for each.
#pragma once

#include <string>
#include <system_error>

#include "common/error.hpp"

namespace gz::platform {

/// The category of the system's error numbers: errno values on POSIX, the codes of GetLastError on
/// Windows. Its message is the system's whole text for the number (on Windows from the system's
/// message table, as UTF-8); its conditions give the number's kind (see gz::error_kind).
const std::error_category& system_error_category();

/// An Error for the system's error number `code`, about `path`.
Error system_error(int code, std::string path = {});

/// An Error that the program finds itself, worded by `description`, of the kind `kind`: its number
/// is the one the system gives such failures (on POSIX the errno value of `kind`; on Windows the
/// system's code of that kind, where it has one), so that no C runtime number poses as the
/// system's.
Error error_of_kind(std::errc kind, std::string description, std::string path = {});

}  // namespace gz::platform
