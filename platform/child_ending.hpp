// How a finished child ended, in words: its exit code, the signal that killed it (POSIX), or the
// name of the crash status it ended with (Windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gz::platform {

/// The short name of a Windows crash status ("access violation" for 0xC0000005, "stack overflow"
/// for 0xC00000FD, ...); none for a code that is not one of the common ones. Portable, so that the
/// table is checked on every system.
std::optional<std::string_view> crash_status_name(std::uint32_t status);

/// The conventional name of a POSIX signal ("SIGSEGV" for 11 on Linux); "signal N" for a number
/// without one. POSIX builds only.
std::string signal_name(int signal);

/// How the child ended: "killed by signal 11 (SIGSEGV)" for a POSIX child that a signal ended,
/// "exit code: 0xC0000005 (access violation)" for a Windows crash status, else "exit code: N".
std::string child_ending_text(std::int32_t exit_code, int signal);

}  // namespace gz::platform
