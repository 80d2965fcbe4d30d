// Blessing a case file: the text it takes so that it expects what the tool did, keeping every
// line that still holds as it is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/cases/case_file.hpp"

namespace gz::golden::cases {

/// What one step did, in the form blessing writes.
struct StepOutcome {
  std::int32_t exit_code = 0;
  /// Each block's lines as blessing writes them (BlockComparison::blessed); for a step written
  /// with its command alone, both blocks.
  std::optional<std::vector<std::string>> stdout_lines;
  std::optional<std::vector<std::string>> stderr_lines;
  /// The header lines of the blocks too big to align, whose lines are the whole output with the
  /// pattern lines that still match kept.
  std::vector<std::size_t> unaligned_blocks;
};

/// The case file's text with the outcomes of its first steps written in: each numbered exit line
/// (not "exit any"), the lines of each stdout:/stderr: block, and for a step written with its
/// command alone its blocks and its exit line. Everything else stays as written.
std::string blessed_case_text(const CaseFile& file, std::span<const StepOutcome> outcomes);

}  // namespace gz::golden::cases
