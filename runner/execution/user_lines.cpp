// The error and warning lines, written through one stream in one piece.
#include "runner/execution/user_lines.hpp"

#include <iostream>
#include <string>

#include "common/visible_text.hpp"

namespace gz {
namespace {

void write_line(std::string_view kind, std::string_view message) {
  std::string line(kind);
  line += message_line_shown(message);
  line += '\n';
  // A failed write before leaves the stream failed; this line is tried all the same.
  std::cerr.clear();
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cerr.flush();
  std::cerr.clear();
}

}  // namespace

void write_error_line(std::string_view message) {
  write_line("error: ", message);
}

void write_warning_line(std::string_view message) {
  write_line("warning: ", message);
}

void write_output_error(const Error& error) {
  write_error_line("io error when listing tests: " + detailed(error));
}

}  // namespace gz
