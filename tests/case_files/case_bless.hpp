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
  /// For each expectation of the step, in its order: the lines of a whole block as blessing writes
  /// them (BlockComparison::blessed); none for a list, and for a block that was not compared (a
  /// home file that could not be read).
  std::vector<std::optional<std::vector<std::string>>> blocks;
  /// A block that blessing adds to a step written without an exit line, which lacks it.
  struct AddedBlock {
    const ExpectationKind* kind = nullptr;
    std::vector<std::string> lines;
  };
  /// For such a step, each kind that blessing adds (ExpectationKind::blessing_adds) and the step
  /// lacks, in the order of the table.
  std::vector<AddedBlock> added;
  /// The header lines of the blocks too big to align, whose lines are the whole output with the
  /// pattern lines that still match kept.
  std::vector<std::size_t> unaligned_blocks;
};

/// The case file's text with the outcomes of its first steps written in: each numbered exit line
/// (not "exit any"), the lines of each whole block (stdout:, stderr:, home file PATH:), and for a
/// step without an exit line the blocks it lacks and its exit line. A crash is written as
/// "killed SIGNAME" (in place of "exit any" too), an exit after "killed" as "exit N". Everything
/// else stays as written.
std::string blessed_case_text(const CaseFile& file, std::span<const StepOutcome> outcomes);

}  // namespace gz::golden::case_files
