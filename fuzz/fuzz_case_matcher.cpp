// The case-file matcher: for any expected block and any output, the block that blessing would
// write reads back and matches that output, every blessed line matches its own output line, and
// the comparison's verdict is the matcher's.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_matcher.hpp"
#include "tests/case_files/case_syntax.hpp"

namespace {

using namespace gz::golden::case_files;

const Redactions kRedact{{"C:\\T\\.tmpAb", "C:/T/.tmpAb"},
                         {"C:\\p", "C:/p"},
                         {"C:\\p\\zib.exe", "C:/p/zib.exe"},
                         {".exe"},
                         {"/", "\\"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using gz::fuzz::check;
  const std::string_view input = gz::fuzz::input_text(data, size);
  // Before the first NUL: the expected lines; after it: the output (binary when it says so).
  const std::size_t split = input.find('\0');
  const std::string_view written = input.substr(0, split);
  const std::string_view raw_output =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const bool binary = !raw_output.empty() && raw_output.front() == 'b';

  WholeOutput block;
  block.line = 1;
  std::size_t at = 0;
  while (at < written.size()) {
    const std::size_t end = std::min(written.find('\n', at), written.size());
    auto line = read_expected_line(written.substr(at, end - at));
    if (!line) return 0;  // not a block the parser would take
    if (!block.lines.empty() && block.lines.back().no_eol) return 0;
    line->line = block.lines.size() + 2;
    block.lines.push_back(std::move(*line));
    at = end + 1;
  }

  const std::string output = normalized_output(raw_output, binary);
  const std::vector<OutputLine> lines = output_lines(output);
  const BlockComparison comparison = compare_block(block, lines, kRedact);
  check(comparison.matches == lines_match(block.lines, lines, kRedact),
        "the comparison's verdict is the matcher's", input);
  if (!comparison.matches) {
    check(comparison.mismatch_line >= 1 && comparison.mismatch_line <= block.lines.size() + 1,
          "a mismatch names a line of the block", input);
  }

  WholeOutput blessed;
  blessed.line = 1;
  for (const std::string& text : comparison.blessed) {
    auto line = read_expected_line(text);
    check(line.has_value(), "a blessed line reads back", text);
    blessed.lines.push_back(std::move(*line));
  }
  check(lines_match(blessed.lines, lines, kRedact), "the blessed block matches the output", input);
  for (const OutputLine& line : lines) {
    const auto read = read_expected_line(blessed_line(line, kRedact));
    check(read.has_value() && line_matches(*read, line, kRedact),
          "a blessed line matches its output line", line.text);
  }
  return 0;
}
