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

/// The POSIX signal that a Windows crash status stands for: SIGSEGV for an access violation, a
/// stack overflow or an in-page error, SIGILL for an illegal or privileged instruction, SIGFPE for
/// a division by zero or an overflow, SIGTRAP for a breakpoint, SIGABRT for what abort() and a
/// failed check of the runtime end with (stack buffer overrun, heap corruption, invalid C runtime
/// parameter), SIGINT for Ctrl-C; none for any other code. Portable, so that the table is checked
/// on every system.
std::optional<std::string_view> crash_status_signal(std::uint32_t status);

/// The name of the signal that ended the child ("SIGSEGV"), or none when it exited: on POSIX the
/// signal that killed it, on Windows the signal its crash status stands for (crash_status_signal).
std::optional<std::string> crash_signal(std::int32_t exit_code, int signal);

/// The conventional name of a POSIX signal ("SIGSEGV" for 11 on Linux); "signal N" for a number
/// without one. POSIX builds only.
std::string signal_name(int signal);

/// How the child ended: "killed by signal 11 (SIGSEGV)" for a POSIX child that a signal ended,
/// "exit code: 0xC0000005 (access violation)" for a Windows crash status, else "exit code: N".
std::string child_ending_text(std::int32_t exit_code, int signal);

}  // namespace gz::platform
