// What the tests may expect of the system they run on, where Windows and POSIX differ.
#pragma once

#include <cstdint>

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

}  // namespace gz::selftest
