// Writing a step's outcome into its case file's lines.
#include "tests/cases/case_bless.hpp"

#include <map>

namespace gz::golden::cases {
namespace {

// What replaces a line (or a run of lines starting there).
struct Replacement {
  std::size_t count = 1;  // lines replaced
  std::vector<std::string> lines;
};

void add_block(std::vector<std::string>& lines, std::string_view header,
               const std::vector<std::string>& block) {
  lines.emplace_back(header);
  for (const std::string& line : block) lines.push_back("    " + line);
}

// The line that says how the step ended: "  exit N", or "  killed SIGNAME" for a crash.
std::string ending_line(const StepOutcome& outcome) {
  if (outcome.killed) return "  killed " + *outcome.killed;
  return "  exit " + std::to_string(outcome.exit_code);
}

}  // namespace

std::string blessed_case_text(const CaseFile& file, std::span<const StepOutcome> outcomes) {
  // Keyed by the 1-based line that a replacement starts at; insertions replace no line and go
  // after the line they are keyed by.
  std::map<std::size_t, Replacement> replaced;
  std::map<std::size_t, std::vector<std::string>> inserted_after;
  for (std::size_t i = 0; i < outcomes.size() && i < file.steps.size(); ++i) {
    const Step& step = file.steps[i];
    const StepOutcome& outcome = outcomes[i];
    if (step.bare()) {
      std::vector<std::string> lines;
      add_block(lines, "  stdout:", outcome.stdout_lines.value_or(std::vector<std::string>{}));
      add_block(lines, "  stderr:", outcome.stderr_lines.value_or(std::vector<std::string>{}));
      lines.push_back(ending_line(outcome));
      inserted_after[step.last_line] = std::move(lines);
      continue;
    }
    // "exit any" stays for an exit, never for a crash, which it does not accept.
    if (step.exit_code || step.killed || outcome.killed) {
      replaced[step.exit_line] = Replacement{1, {ending_line(outcome)}};
    }
    const auto bless_block = [&](const WholeOutput* block,
                                 const std::optional<std::vector<std::string>>& lines) {
      if (!block || !lines) return;
      Replacement replacement{block->lines.size(), {}};
      for (const std::string& line : *lines) replacement.lines.push_back("    " + line);
      if (replacement.count == 0) {
        inserted_after[block->line] = std::move(replacement.lines);
      } else {
        replaced[block->line + 1] = std::move(replacement);
      }
    };
    bless_block(step.stdout_block ? &*step.stdout_block : nullptr, outcome.stdout_lines);
    bless_block(step.stderr_block ? &*step.stderr_block : nullptr, outcome.stderr_lines);
    for (std::size_t f = 0; f < step.home_files.size() && f < outcome.home_file_lines.size(); ++f) {
      if (step.home_files[f].check != FileCheck::Whole) continue;
      bless_block(&step.home_files[f].block, outcome.home_file_lines[f]);
    }
  }

  std::vector<std::string> lines;
  for (std::size_t number = 1; number <= file.lines.size();) {
    std::size_t next = number + 1;
    if (const auto found = replaced.find(number); found != replaced.end()) {
      lines.insert(lines.end(), found->second.lines.begin(), found->second.lines.end());
      next = number + found->second.count;
      // A block's last line may carry an insertion too (never both, but keep it).
      for (std::size_t skipped = number; skipped < next; ++skipped) {
        if (const auto after = inserted_after.find(skipped); after != inserted_after.end()) {
          lines.insert(lines.end(), after->second.begin(), after->second.end());
        }
      }
    } else {
      lines.push_back(file.lines[number - 1]);
      if (const auto after = inserted_after.find(number); after != inserted_after.end()) {
        lines.insert(lines.end(), after->second.begin(), after->second.end());
      }
    }
    number = next;
  }

  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || file.ends_with_line_feed) text += '\n';
  }
  return text;
}

}  // namespace gz::golden::cases
