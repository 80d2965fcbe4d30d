// Judging one step of a case: its ending and each of its expectations, through the row of its
// kind; every mismatch it has, and what blessing writes of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/case_files/case_bless.hpp"
#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_matcher.hpp"
#include "tests/isolated_home.hpp"
#include "tests/zib_command.hpp"

namespace gz::golden::case_files {

// Columns of a position: a step's own lines start after two spaces, a block's lines after four.
inline constexpr std::uint32_t kStepColumn = 3;
inline constexpr std::uint32_t kBlockColumn = 5;

/// What does not hold of a step, and where.
struct Mismatch {
  std::size_t line = 0;
  std::uint32_t column = kStepColumn;
  std::string text;
  /// Whether blessing takes it away (the exit code, the blocks); the rest fail as usual.
  bool blessable = false;
};

/// Every mismatch of one step's run, and the outcome blessing writes.
struct StepJudgement {
  std::vector<Mismatch> mismatches;
  StepOutcome outcome;
  /// The comparison ran past the step's time limit: the rest does not hold.
  bool out_of_time = false;
};

/// What a judge looks at, and where it files what it finds.
struct JudgeContext {
  const CaseFile& file;
  const CapturedRun& run;
  const IsolatedHome& home;
  const Redactions& redact;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  StepJudgement& judgement;
  /// The lines blessing writes for the expectation being judged (a whole block's).
  std::optional<std::vector<std::string>>* blessed = nullptr;
};

/// Judges the step's ending and each of its expectations, in the order of the file; with a
/// deadline, a comparison that runs past it ends the judgement with `out_of_time`.
StepJudgement judge_step(const Step& step, const CaseFile& file, const CapturedRun& run,
                         const IsolatedHome& home, const Redactions& redact,
                         std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace gz::golden::case_files
