// Raising a test failure: fail and check_eq, which throw the TestFailure that carries it to the
// runner.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "runner/vocabulary/test_failure.hpp"

namespace gz {

/// Writes the failure report for `message` at `where` on this thread, then throws TestFailure.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

/// The text of a failed equality check: "assertion `left == right` failed[: message]\n  left: L\n
/// right: R".
std::string equality_failure_text(std::string_view left, std::string_view right,
                                  std::string_view message);

/// A value as an equality failure shows it: numbers in decimal, byte strings as "[104, 105]";
/// a byte string longer than 64 KiB as the list of its first 65536 bytes, ", ...]" and the note
/// "(cut after 65536 of N bytes)".
std::string debug_text(std::int64_t value);
std::string debug_bytes(std::string_view bytes);

/// Fails with the equality failure text when the two exit codes differ.
void check_eq(std::int32_t left, std::int32_t right, std::string_view message = {},
              std::source_location where = std::source_location::current());

/// Fails with the equality failure text, both sides as byte lists, when the bytes differ.
void check_eq_bytes(std::string_view left, std::string_view right, std::string_view message = {},
                    std::source_location where = std::source_location::current());

}  // namespace gz
