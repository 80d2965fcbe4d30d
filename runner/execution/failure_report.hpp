// The failure report a failing thread writes, and the runner's own fatal failures.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace gz {

/// The environment variable that turns backtraces on in place of the one-time note.
inline constexpr std::string_view kBacktraceVariable = "GOLDEN_TEST_BACKTRACE";

/// Names the calling thread in failure reports ("main" for the runner, the test's name for a
/// worker). A thread never named reports as "<unnamed>".
void set_current_thread_label(std::string name);
const std::string& current_thread_label();

/// A source file as the report shows it: relative paths with the platform's separator.
std::string display_source_file(std::string_view file);

/// "\nthread '{thread}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n", plus the note
/// line when `with_note`.
std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note);

/// Writes the report for a failure of the calling thread to its standard error stream (which the
/// test worker may be capturing). Only the first report of the process carries the note line, and
/// none does while backtraces are on. Errors of the write are ignored.
void write_failure_report(std::string_view message, const std::source_location& where);

/// Ends the program as a failure of the calling (runner) thread: the report, then status 101.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace gz
