// Comparing a step's output with what its case file expects: patterns, redactions, CRLF, the
// output's last line without a line feed; and the form blessing writes a line in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cases/case_file.hpp"

namespace gz::golden::cases {

/// What [HOME], [ROOT], [ZIB] and [EXE] stand for: each as every form it may take (a Windows path
/// with backslashes and with forward slashes).
struct Redactions {
  std::vector<std::string> home, root, zib, exe;
};

/// The redactions of a step run in `home`, with the suite's root and the tool it runs.
Redactions redactions_for(const std::filesystem::path& home);

/// One line of an output: its text without the line feed, and whether it had none (the last).
struct OutputLine {
  std::string_view text;
  bool no_eol = false;
};

/// The output with each CRLF read as a line feed, unless `binary`.
std::string normalized_output(std::string_view bytes, bool binary);
/// The lines of a (normalized) output; none for an empty one.
std::vector<OutputLine> output_lines(std::string_view text);

/// Whether the output line is what the expected line describes.
bool line_matches(const ExpectedLine& expected, const OutputLine& line, const Redactions& redact);
/// Whether the lines are what the block describes, "..." taking any number of lines.
bool lines_match(const std::vector<ExpectedLine>& expected, const std::vector<OutputLine>& lines,
                 const Redactions& redact);

/// A block compared with an output: whether it matches, and what blessing would write.
struct BlockComparison {
  bool matches = true;
  /// The line of the first expectation that does not hold; the block's header when every
  /// expected line found its own but the output has more.
  std::size_t mismatch_line = 0;
  /// The block's lines as blessing writes them (after their four spaces): each expected line that
  /// still matches, "..." included, as written; each other output line in its redacted form.
  std::vector<std::string> blessed;
  /// The block as written and as blessed, shown as bytes (a line feed after each line but a
  /// (no-eol) one), for a diff.
  std::string expected_shown;
  std::string blessed_shown;
};

BlockComparison compare_block(const WholeOutput& block, const std::vector<OutputLine>& lines,
                              const Redactions& redact);

/// An output line as blessing writes it: what the redactions name replaced by their pattern,
/// " (no-eol)" on the last line without a line feed, and " (esc)" with escapes when it holds a
/// control byte, invalid UTF-8, or text that would read as a pattern.
std::string blessed_line(const OutputLine& line, const Redactions& redact);
/// The same line as a diff shows it: redacted, without escapes.
std::string shown_line(const OutputLine& line, const Redactions& redact);

}  // namespace gz::golden::cases
