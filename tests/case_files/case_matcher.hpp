// Comparing a step's output with what its case file expects: patterns, redactions, CRLF, the
// output's last line without a line feed; and the form blessing writes a line in.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/case_files/case_file.hpp"

namespace gz::golden::case_files {

/// What [HOME], [ROOT], [ZIB] and [EXE] stand for: each as every form it may take (a Windows path
/// with backslashes and with forward slashes).
struct Redactions {
  std::vector<std::string> home, root, zib, exe;
  /// What a "/" in a path after [HOME], [ROOT] or [ZIB] matches (PieceKind::Separator): "/", and
  /// "\\" too where paths take both.
  std::vector<std::string> separator{"/"};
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

/// What a comparison may spend: units of work (a byte or a line looked at), and the time until the
/// step's deadline, looked at after every so much work.
class MatchBudget {
 public:
  using Clock = std::chrono::steady_clock;
  explicit MatchBudget(std::optional<Clock::time_point> deadline = std::nullopt,
                       std::size_t most_work = std::numeric_limits<std::size_t>::max())
      : deadline_(deadline), left_(most_work) {}
  /// Spends `units`; false once the work is used up or the deadline has passed.
  bool spend(std::size_t units);
  /// Whether the deadline had passed when it was last looked at.
  bool out_of_time() const { return out_of_time_; }
  /// Whether a spending was refused (the work used up, or the deadline passed).
  bool stopped() const { return stopped_; }

 private:
  std::optional<Clock::time_point> deadline_;
  std::size_t left_;
  std::size_t since_look_ = 0;
  bool out_of_time_ = false;
  bool stopped_ = false;
};

/// Whether the output line is what the expected line describes.
bool line_matches(const ExpectedLine& expected, const OutputLine& line, const Redactions& redact);
/// Whether the lines are what the block describes, "..." taking any number of lines.
bool lines_match(const std::vector<ExpectedLine>& expected, const std::vector<OutputLine>& lines,
                 const Redactions& redact);

/// A block compared with an output: whether it matches, and what blessing would write.
struct BlockComparison {
  bool matches = true;
  /// Whether the comparison ran past its deadline: then nothing else here holds.
  bool out_of_time = false;
  /// Whether `blessed` is the block aligned with the output. A block too large to align (more
  /// than four million line pairs, or more work than the bound of an alignment) is blessed as the
  /// whole output, and a report shows its first mismatch: `first_expected` (an index of the
  /// block's lines; their count when the output has lines the block does not take) against
  /// `first_output` (an index of the output's lines; their count when the output ended first).
  bool aligned = true;
  std::size_t first_expected = 0;
  std::size_t first_output = 0;
  /// The line of the first expectation that does not hold; the block's header when every
  /// expected line found its own but the output has more.
  std::size_t mismatch_line = 0;
  /// The block's lines as blessing writes them (after their four spaces): each expected line that
  /// still matches, "..." included, as written; each other output line in its redacted form.
  std::vector<std::string> blessed;
  /// The block as written and as blessed, shown as bytes (a line feed after each line but a
  /// (no-eol) one), for a diff; each line past its first 64 KiB cut, with a note of its size.
  std::string expected_shown;
  std::string blessed_shown;
};

/// Compares the block with the output at a cost of at most (expected lines x output lines) line
/// comparisons, each at most (pieces x length); the alignment for blessing and the report has a
/// bound of its own. With a deadline, a comparison that runs past it ends with `out_of_time`.
BlockComparison compare_block(
    const WholeOutput& block, const std::vector<OutputLine>& lines, const Redactions& redact,
    std::optional<MatchBudget::Clock::time_point> deadline = std::nullopt);

/// The report of a block that does not match (`comparison.matches` false) the output `text`
/// (normalized; `lines` its lines): "NAME differs (line N), expected lines against the output,
/// redacted:" and the diff of the block against what blessing would write, the output diffed as
/// far as a report quotes it (quoted_part); or, for a block too large to align, its first
/// mismatch with the lines around it on both sides.
std::string mismatch_text(std::string_view name, const WholeOutput& block, std::string_view text,
                          const std::vector<OutputLine>& lines, const BlockComparison& comparison,
                          const Redactions& redact);

/// At most the first 64 KiB of an output that a report quotes, cut after the last whole line that
/// fits.
std::string_view quoted_part(std::string_view output);
/// "(cut after 65536 of N bytes)" and a line feed, for an output that quoted_part cuts; else
/// nothing.
std::string quoted_cut_note(std::string_view output);

/// A line of a case file (or of an output) as a report quotes it: past its first 64 KiB cut, with
/// a note of its size.
std::string shown_in_report(std::string_view shown);

/// A line as a diff of a report shows it: every byte visible (visible_text), a pattern as its
/// name, text that would read as one with "\\[", and white space at the end of the line as \x20.
std::string diff_shown(const std::vector<Piece>& pieces);
/// An expected line so: "..." for any lines.
std::string diff_shown(const ExpectedLine& line);
/// An output line so, redacted.
std::string diff_shown(const OutputLine& line, const Redactions& redact);

/// An output line as blessing writes it: what the redactions name replaced by their pattern,
/// " (no-eol)" on the last line without a line feed, and " (esc)" with escapes when it holds a
/// control byte, invalid UTF-8, or text that would read as a pattern.
std::string blessed_line(const OutputLine& line, const Redactions& redact);
/// The same line as a diff shows it: redacted, without escapes.
std::string shown_line(const OutputLine& line, const Redactions& redact);

}  // namespace gz::golden::case_files
