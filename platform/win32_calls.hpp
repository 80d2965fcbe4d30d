// What the Win32 files of the platform layer share to call the system: handles kept as numbers,
// sizes cut to what one call takes, and the error of the call that just failed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "platform/system_error.hpp"
#include "platform/windows.hpp"

namespace gz::platform {

/// The HANDLE that an OwnedHandle keeps as a number.
inline HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);  // NOLINT: a HANDLE kept as a number
}

/// The number that an OwnedHandle keeps for `handle`.
inline std::intptr_t as_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);  // NOLINT: a HANDLE kept as a number
}

/// The most of `size` bytes that one ReadFile or WriteFile takes.
inline DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

/// The Error of the call that just failed (GetLastError), about `path`.
inline Error last_error(std::string path = {}) {
  return system_error(static_cast<int>(::GetLastError()), std::move(path));
}

}  // namespace gz::platform
