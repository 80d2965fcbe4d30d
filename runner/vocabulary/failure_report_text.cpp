// The text of failure reports, built whole so that the writer can put it out in one piece.
#include "runner/vocabulary/failure_report_text.hpp"

#include <filesystem>

namespace gz {

std::string display_source_file(std::string_view file) {
  std::string text(file);
  constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if constexpr (kSeparator != '/') {
    for (char& c : text) {
      if (c == '/') c = kSeparator;
    }
  }
  return text;
}

std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note) {
  std::string text = "\nthread '";
  text += thread;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  text += "' (";
  text += std::to_string(id);
  text += ") panicked at ";
  text += display_source_file(file);
  text += ':';
  text += std::to_string(line);
  text += ':';
  text += std::to_string(column);
  text += ":\n";
  text += message;
  text += "\n";
  if (with_note) {
    text += "note: run with `";
    text += kBacktraceVariable;
    text += "=1` environment variable to display a backtrace\n";
  }
  return text;
}

std::optional<std::string_view> failure_message_line(std::string_view output) {
  constexpr std::string_view kStart = "\nthread '";
  // The first report is the test's own: a message after it may quote a tool's output, which can
  // hold anything, a forged report included. A transcript before it shows each line of a tool's
  // output behind "| ", so that no forged report starts a line there.
  for (std::size_t at = output.find(kStart); at != std::string_view::npos;
       at = output.find(kStart, at + 1)) {
    const std::size_t header_end = output.find('\n', at + 1);
    if (header_end == std::string_view::npos) return std::nullopt;
    const std::string_view header = output.substr(at + 1, header_end - at - 1);
    if (header.find("' (") == std::string_view::npos ||
        header.find(") panicked at ") == std::string_view::npos || !header.ends_with(':')) {
      continue;
    }
    const std::string_view rest = output.substr(header_end + 1);
    return rest.substr(0, rest.find('\n'));
  }
  return std::nullopt;
}

}  // namespace gz
