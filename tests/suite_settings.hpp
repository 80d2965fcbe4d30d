// The suite's settings for the people who maintain zib: a time limit for the tool, keeping the
// home folders, blessing the golden files, the transcript of a failed test's tool runs. Each is
// read from its environment variable at every call, and a run without the variables behaves as if
// none of this existed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace gz::golden {

inline constexpr const char* kTimeoutVariable = "GOLDEN_ZIB_TIMEOUT";
inline constexpr const char* kKeepHomeVariable = "GOLDEN_KEEP_HOME";
inline constexpr const char* kBlessVariable = "GOLDEN_BLESS";
inline constexpr const char* kTranscriptVariable = "GOLDEN_TRANSCRIPT";
inline constexpr const char* kZibVariable = "GOLDEN_ZIB";
inline constexpr const char* kMaxOutputVariable = "GOLDEN_ZIB_MAX_OUTPUT";
inline constexpr const char* kLeaksVariable = "GOLDEN_LEAKS";

/// The bytes of each output of a child that are kept when GOLDEN_ZIB_MAX_OUTPUT is unset: 1 GiB,
/// room for any tool's honest output many times over, far short of what a machine holds.
inline constexpr std::uint64_t kDefaultMaxOutput = std::uint64_t{1} << 30U;

/// The longest time limit taken, in whole seconds (about 31 years).
inline constexpr std::int64_t kLongestTimeoutSeconds = 1'000'000'000;

/// A positive decimal number of seconds ("30", "0.2", ".5", "1."), at most the longest time
/// limit; nanoseconds beyond the ninth decimal are dropped, and a value that rounds to none takes
/// one. None for anything else (no sign, exponent, white space, "inf" or "nan").
std::optional<std::chrono::nanoseconds> parse_timeout(std::string_view text);

/// The time limit of each child the fixture runs: none without the variable; the error message
/// when the variable holds anything but a positive number of seconds.
Result<std::optional<std::chrono::nanoseconds>, std::string> zib_timeout();

/// The most bytes kept of each output (standard output, standard error) of a child the fixture
/// runs: the default without the variable, else its positive whole number of bytes; the error
/// message for any other value.
Result<std::uint64_t, std::string> zib_max_output();

enum class KeepHome { Never, Failed, Always };
/// Which home folders stay: none without the variable, those of failed tests with `failed`, all
/// with `always`; the error message for any other value.
Result<KeepHome, std::string> keep_home();

/// Whether the golden files take what the tool did: only with the variable set to `1`; the error
/// message for any other value, so that a mistyped value rewrites nothing.
Result<bool, std::string> blessing();

/// Whether a process that a test's tools leave running fails the test: only with the variable set
/// to `fail` (unset or `note`: a note on standard error at the end of the run); the error message
/// for any other value, and for a value that is not text.
Result<bool, std::string> leaks_fail();

/// Whether a failed test shows every tool run it made: only with the variable set to `1`; the
/// error message for any other value.
Result<bool, std::string> transcript();

/// The tool under test that GOLDEN_ZIB names in place of the one under the suite root, made
/// absolute against the current folder; none when the variable is unset. Read at every call and
/// not checked: check_settings has checked it before the first test.
std::optional<std::filesystem::path> golden_zib();

/// Why GOLDEN_ZIB names no program that this user can start (it is empty or not valid text, or
/// its path is missing, a folder, not executable, a script without its interpreter); none when it
/// is unset or names one.
std::optional<std::string> golden_zib_error();

/// Why ZIB_BINARY names no path (on Windows, text with an unpaired surrogate); none when it is
/// unset or names one. Whether a program is there is found out by each run, as without it.
std::optional<std::string> zib_binary_error();

/// The message of the first setting that holds a bad value; none when every one is good.
std::optional<std::string> settings_error();

/// Ends the program with status 101 as a failure of the calling (runner) thread when a setting
/// holds a bad value, before any test has started.
void check_settings();

}  // namespace gz::golden
