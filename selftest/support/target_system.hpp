// What the tests may expect of the system they run on, where Windows and POSIX differ.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace gz::selftest {

#ifdef _WIN32
inline constexpr bool kWindows = true;
/// How a child that crashed reads back: Windows gives its full 32-bit code, here an access
/// violation's (0xC0000005), which as a signed number is negative.
inline constexpr std::int32_t kCrashExitCode = -1073741819;
#else
inline constexpr bool kWindows = false;
/// A POSIX child ended by a signal has no exit code, which reads as -1.
inline constexpr std::int32_t kCrashExitCode = -1;
#endif

/// The system's words for a missing file (error 2) and for a missing folder on the way to one
/// (ENOENT again on POSIX; Windows's error 3). Windows words them itself, and wine otherwise.
inline std::string missing_file_text() {
  if constexpr (kWindows) return std::system_category().message(2);
  return "No such file or directory";
}
#ifdef _WIN32
inline constexpr int kMissingFolderCode = 3;
#else
inline constexpr int kMissingFolderCode = 2;
#endif
inline std::string missing_folder_text() {
  if constexpr (kWindows) return std::system_category().message(kMissingFolderCode);
  return "No such file or directory";
}

}  // namespace gz::selftest
