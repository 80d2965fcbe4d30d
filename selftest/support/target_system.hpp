// What the tests may expect of the system they run on, where Windows and POSIX differ.
#pragma once

#include <cstdint>
#include <string>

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
/// The text that FormatMessageW gives for the system's error `code` (from the system's table,
/// inserts left alone), without its final line break, as UTF-8. Asked at test time, so that the
/// tests hold on Windows in any language and under wine, which words its messages itself.
std::string format_message_text(int code);
#endif

/// The system's message for its error `code`: on Windows FormatMessageW's, asked now; on POSIX
/// `posix_words`, strerror's text written out.
inline std::string system_words([[maybe_unused]] int code,
                                [[maybe_unused]] const char* posix_words) {
#ifdef _WIN32
  return format_message_text(code);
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
