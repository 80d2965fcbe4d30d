// What the tests may expect of the system they run on, where Windows and POSIX differ.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.hpp"
#include "selftest/support/test_system.hpp"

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

#ifdef _WIN32
/// The words of the system's message table for one error code: English Windows's, and those that
/// wine gives in their place.
struct WindowsWords {
  int code;
  const char* windows;
  const char* wine;
};

inline constexpr WindowsWords kWindowsWords[] = {
    {1, "Incorrect function.", "Invalid function."},
    {2, "The system cannot find the file specified.", "File not found."},
    {3, "The system cannot find the path specified.", "Path not found."},
    {5, "Access is denied.", "Access denied."},
    {6, "The handle is invalid.", "Invalid handle."},
    {13, "The data is invalid.", "Invalid data."},
    {21, "The device is not ready.", "Not ready."},
    {32, "The process cannot access the file because it is being used by another process.",
     "Sharing violation."},
    {80, "The file exists.", "File exists."},
    {87, "The parameter is incorrect.", "Invalid parameter."},
    {109, "The pipe has been ended.", "Broken pipe."},
    {112, "There is not enough space on the disk.", "Disk full."},
    {121, "The semaphore timeout period has expired.", "Semaphore timeout."},
    {145, "The directory is not empty.", "Directory is not empty."},
    {183, "Cannot create a file when that file already exists.", "File already exists."},
    {232, "The pipe is being closed.", "Pipe closed."},
    {267, "The directory name is invalid.", "Directory name invalid."},
    {1460, "This operation returned because the timeout period expired.", "Timeout."},
};
#endif

/// The system's message for its error `code`, written out: on Windows the message table's words
/// (English Windows, or wine's), on POSIX `posix_words`, strerror's text. A Windows code missing
/// from kWindowsWords gives a text that no system gives, so that the comparison fails.
inline std::string system_words([[maybe_unused]] int code,
                                [[maybe_unused]] const char* posix_words) {
#ifdef _WIN32
  for (const WindowsWords& words : kWindowsWords) {
    if (words.code == code) return running_under_wine() ? words.wine : words.windows;
  }
  return "(no words for error " + std::to_string(code) + " in target_system.hpp)";
#else
  return posix_words;
#endif
}

/// The system's words for a missing file (error 2) and for a missing folder on the way to one
/// (ENOENT again on POSIX; Windows's error 3).
inline std::string missing_file_text() {
  return system_words(2, "No such file or directory");
}
#ifdef _WIN32
inline constexpr int kMissingFolderCode = 3;
#else
inline constexpr int kMissingFolderCode = 2;
#endif
inline std::string missing_folder_text() {
  return system_words(kMissingFolderCode, "No such file or directory");
}

/// The system's error for a file created where a folder is: EISDIR on POSIX; on Windows
/// ERROR_ACCESS_DENIED, as CreateFileW gives for a folder.
#ifdef _WIN32
inline constexpr int kFolderAsFileCode = 5;
inline constexpr const char* kFolderAsFileKind = "permission denied";
#else
inline constexpr int kFolderAsFileCode = 21;
inline constexpr const char* kFolderAsFileKind = "is a directory";
#endif
inline std::string folder_as_file_text() {
  return system_words(kFolderAsFileCode, "Is a directory");
}

}  // namespace gz::selftest
