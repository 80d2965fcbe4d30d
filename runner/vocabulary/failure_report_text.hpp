// The text of a failure report: its lines, the positions it names, and finding it in output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gz {

/// The environment variable that turns backtraces on in place of the one-time note.
inline constexpr std::string_view kBacktraceVariable = "GOLDEN_TEST_BACKTRACE";

/// A source file as the report shows it: relative paths with the platform's separator.
std::string display_source_file(std::string_view file);

/// "\nthread '{thread}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n", plus the note
/// line when `with_note`.
std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note);

/// The first line of the message of the first failure report in `output` (a test's captured
/// output); none when `output` holds no report.
std::optional<std::string_view> failure_message_line(std::string_view output);

/// A position in the suite's sources, as a failure report names it.
struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

}  // namespace gz
