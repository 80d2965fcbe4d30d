// Writing a step's outcome into its case file's lines.
#include "tests/case_files/case_bless.hpp"

#include <map>

#include "tests/case_files/case_syntax.hpp"

namespace gz::golden::case_files {
namespace {

// What replaces a line (or a run of lines starting there).
struct Replacement {
  std::size_t count = 1;  // lines replaced
  std::vector<std::string> lines;
};

// A block's line as the file gets it: after four spaces, and never ending with white space,
// which an editor trims and `git diff --check` flags. An empty line is the empty text with
// escapes, " (esc)"; a line that ends with a space or a tab is written with escapes, so that its
// end is " (esc)". A line already written so stays.
std::string block_line(std::string_view written) {
  std::string line = "    ";
  if (written.empty()) return line.append(kEscSuffix);
  const char last = written.back();
  if (last != ' ' && last != '\t') return line + std::string(written);
  for (const char c : written) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\t') {
      line += "\\t";
    } else {
      line += c;
    }
  }
  return line.append(kEscSuffix);
}

void add_block(std::vector<std::string>& lines, std::string_view header,
               const std::vector<std::string>& block) {
  lines.emplace_back(header);
  for (const std::string& line : block) lines.push_back(block_line(line));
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
      // The exit line, and each block the step lacks, after the step's last line.
      std::vector<std::string> lines;
      for (const StepOutcome::AddedBlock& added : outcome.added) {
        add_block(lines, "  " + std::string(added.kind->header), added.lines);
      }
      lines.push_back(ending_line(outcome));
      auto& after = inserted_after[step.last_line];
      after.insert(after.end(), lines.begin(), lines.end());
    } else if (step.exit_code || step.killed || outcome.killed) {
      // "exit any" stays for an exit, never for a crash, which it does not accept.
      replaced[step.exit_line] = Replacement{1, {ending_line(outcome)}};
    }
    const auto bless_block = [&](const WholeOutput& block,
                                 const std::optional<std::vector<std::string>>& lines) {
      if (!lines) return;
      Replacement replacement{block.lines.size(), {}};
      for (const std::string& line : *lines) replacement.lines.push_back(block_line(line));
      if (replacement.count == 0) {
        // Before what else goes there (the exit line of a step that lacks one).
        auto& after = inserted_after[block.line];
        after.insert(after.begin(), replacement.lines.begin(), replacement.lines.end());
      } else {
        replaced[block.line + 1] = std::move(replacement);
      }
    };
    for (std::size_t e = 0; e < step.expectations.size() && e < outcome.blocks.size(); ++e) {
      if (step.expectations[e].kind->check != Check::Whole) continue;
      bless_block(step.expectations[e].block, outcome.blocks[e]);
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
    if (i + 1 < lines.size() || file.ends_with_line_feed) text += file.crlf ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace gz::golden::case_files
