// Blessing a case file: the text it takes so that it expects what the tool did, keeping every
// line that still holds as it is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/case_files/case_file.hpp"

namespace gz::golden::case_files {

/// What one step did, in the form blessing writes.
struct StepOutcome {
  std::int32_t exit_code = 0;
  /// The signal that ended it ("SIGSEGV"), written as "killed SIGSEGV"; none when it exited.
  std::optional<std::string> killed;
  /// Each block's lines as blessing writes them (BlockComparison::blessed); for a step written
  /// with its command alone, both blocks.
  std::optional<std::vector<std::string>> stdout_lines;
  std::optional<std::vector<std::string>> stderr_lines;
  /// The lines of each "home file PATH:" block of the step, in its order; none for a file that
  /// could not be read and for the has:/lacks: checks.
  std::vector<std::optional<std::vector<std::string>>> home_file_lines;
  /// The header lines of the blocks too big to align, whose lines are the whole output with the
  /// pattern lines that still match kept.
  std::vector<std::size_t> unaligned_blocks;
};

/// The case file's text with the outcomes of its first steps written in: each numbered exit line
/// (not "exit any"), the lines of each stdout:/stderr: block, and for a step written with its
/// command alone its blocks and its exit line; each "home file PATH:" block. A crash is written as
/// "killed SIGNAME" (in place of "exit any" too), an exit after "killed" as "exit N". Everything
/// else stays as written.
std::string blessed_case_text(const CaseFile& file, std::span<const StepOutcome> outcomes);

}  // namespace gz::golden::case_files
