// The case-file reader: any bytes give a case or errors on lines of the file, in their order, and
// blessing a case with nothing to write gives back the very text it was read from.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "tests/case_files/case_bless.hpp"
#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_parser.hpp"

namespace {

// Whether `path` names a place under the home: relative, and no piece of it empty, "." or ".."
// (a name such as "...x" is a name like any other).
bool under_the_home(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view piece = path.substr(at, end - at);
    if (piece.empty() || piece == "." || piece == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using gz::fuzz::check;
  const std::string_view text = gz::fuzz::input_text(data, size);
  const auto file = gz::golden::case_files::read_case_file(text);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (!text.empty() && text.back() != '\n') ++lines;
  if (!file) {
    check(!file.error().empty(), "a file that is refused has an error", text);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < file.error().size(); ++i) {
      const auto& error = file.error()[i];
      check(error.line >= 1 && error.line <= std::max<std::size_t>(lines, 1),
            "an error names a line of the file", text);
      check(!error.message.empty(), "an error says what is wrong", text);
      // In the order of the lines, but for the last: that the file has no step at all.
      const bool last = i + 1 == file.error().size();
      check(error.line >= previous || last, "the errors come in the order of their lines", text);
      previous = error.line;
    }
    const auto first = gz::golden::case_files::parse_case_file(text);
    check(!first && first.error() == file.error().front(), "the first error is the one", text);
    return 0;
  }
  check(!file->steps.empty(), "a case has a step", text);
  check(file->lines.size() == lines, "every line is kept", text);
  for (const auto& step : file->steps) {
    check(step.line >= 1 && step.line <= step.last_line && step.last_line <= lines,
          "a step's lines lie in the file", text);
    check(step.bare() || (step.exit_line > step.line && step.exit_line <= step.last_line),
          "an exit line belongs to its step", text);
    check(!(step.killed && step.exit_code), "a step ends by an exit or by a signal", text);
    for (const auto& expectation : step.expectations) {
      check(expectation.line > step.line && expectation.line <= step.last_line,
            "an expectation belongs to its step", text);
      check(!expectation.kind->takes_path() || under_the_home(expectation.path),
            "a home file lies under the home", text);
    }
  }
  for (const auto& put : file->puts) {
    check(put.line >= 1 && put.line <= lines, "a put lies in the file", text);
    check(put.before_step < file->steps.size(), "a put comes before a step", text);
    const auto& next = file->steps[put.before_step];
    check(put.line < next.line, "a put comes before its step", text);
    check(put.before_step == 0 || file->steps[put.before_step - 1].last_line < put.line,
          "a put comes after the step before it", text);
    check(under_the_home(put.path), "a put lies under the home", text);
  }
  // Blessing without outcomes writes the file unchanged (its carriage returns aside), and a file
  // whose every line ends with CRLF as it is.
  if (text.find('\r') == std::string_view::npos) {
    check(gz::golden::case_files::blessed_case_text(*file, {}) == text,
          "blessing nothing gives back the text", text);
  }
  bool all_crlf = text.find('\n') != std::string_view::npos;
  for (std::size_t i = 0; i < text.size() && all_crlf; ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) all_crlf = false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) all_crlf = false;
  }
  if (all_crlf) {
    check(gz::golden::case_files::blessed_case_text(*file, {}) == text,
          "blessing nothing gives back a CRLF text", text);
  }
  return 0;
}
