// Judging a step: its ending, then each expectation through the judge of its kind.
#include "tests/case_files/case_judges.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/visible_text.hpp"
#include "platform/child_ending.hpp"
#include "platform/file.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "tests/case_files/case_judgement.hpp"

namespace gz::golden::case_files {
namespace {

// Turns one captured run of a step into its mismatches and the lines blessing would write.
// judge_step handles the ending first, then the blocks a step without an exit line lacks, then
// hands each expectation to the judge in its kind's row. The judges of outputs and home files end
// in judge_whole or judge_listed. They share one JudgeContext: mismatches gather in its judgement,
// and its blessed pointer has to be aimed at the current expectation's slot before the judge is
// called. A comparison that passes the deadline sets out_of_time, which ends the loop.
std::string_view subject_name(Subject subject) {
  return subject == Subject::Stdout ? "stdout" : "stderr";
}

// Every subject but Stdout gives stderr, so callers may pass only the two output subjects. The
// result refers into the run and lives as long as it does.
const std::string& subject_output(Subject subject, const CapturedRun& run) {
  return subject == Subject::Stdout ? run.stdout_bytes : run.stderr_bytes;
}

// A block of expected lines against a text (an output, or a home file's content, normalized):
// its mismatch, and the lines blessing writes.
void judge_whole(const WholeOutput& block, std::string_view name, const std::string& text,
                 JudgeContext& context) {
  const std::vector<OutputLine> lines = output_lines(text);
  const BlockComparison comparison = compare_block(block, lines, context.redact, context.deadline);
  StepJudgement& judgement = context.judgement;
  // Returning before the slot is written leaves it empty, and blessed_case_text keeps a block with
  // an empty slot as the file has it.
  if (comparison.out_of_time) {
    judgement.out_of_time = true;
    return;
  }
  *context.blessed = comparison.blessed;
  // Recorded before the check for a match, so a block too big to align is listed even when it
  // matches.
  if (!comparison.aligned) judgement.outcome.unaligned_blocks.push_back(block.line);
  if (comparison.matches) return;
  // The comparison can point at the header itself, which starts after two spaces (column 3), or at
  // one of the block's lines, after four (column 5).
  const bool on_header = comparison.mismatch_line == block.line;
  judgement.mismatches.push_back(
      Mismatch{comparison.mismatch_line, on_header ? kStepColumn : kBlockColumn,
               mismatch_text(name, block, text, lines, comparison, context.redact), true});
}

// What a has: or lacks: line was looked for in, as a failure quotes it: every byte visible, at
// most the transcript's limit of it.
std::string searched_text(std::string_view name, std::string_view text) {
  if (text.empty()) return std::string(name) + " was empty";
  std::string quoted = std::string(name) + ", where it was looked for:\n";
  quoted += visible_text(quoted_part(text));
  if (!quoted.ends_with('\n')) quoted += "\n(no line feed at its end)\n";
  quoted += quoted_cut_note(text);
  return quoted;
}

void judge_listed(const Expectation& expectation, std::string_view name, std::string_view output,
                  JudgeContext& context) {
  // Any check but Has is judged as lacks.
  const bool present = expectation.kind->check == Check::Has;
  const std::string text = normalized_output(output, context.file.binary);
  bool quoted = false;
  for (const ListedText& item : expectation.texts) {
    const bool found = text.find(item.text) != std::string::npos;
    // Holds when a has: text was found or a lacks: text was not. For lacks: "error", present is
    // false, so finding it makes the two differ and files a mismatch.
    if (found == present) continue;
    std::string message = std::string(name) + (present ? " has no " : " has ") + "\"" +
                          shown_in_report(visible_text(item.text)) + "\" (line " +
                          std::to_string(item.line) + ")" +
                          (present ? "" : ", which it should lack");
    // The output once, after the first of its lines that failed.
    if (!quoted) {
      message += '\n';
      message += searched_text(name, text);
      quoted = true;
    }
    // Left unblessable, because blessing rewrites endings and whole blocks but not lists.
    context.judgement.mismatches.push_back(Mismatch{item.line, kBlockColumn, std::move(message)});
  }
}

// How the step ended against its "exit N", "exit any" or "killed SIGNAME": an exit meets only
// an exit line, a crash (a signal; a crash status on Windows) only "killed" with its signal.
void judge_ending(const Step& step, const CapturedRun& run, StepJudgement& judgement) {
  const std::optional<std::string> crash = platform::crash_signal(run.exit_code, run.signal);
  judgement.outcome.killed = crash;
  const std::string got = crash ? platform::child_ending_text(run.exit_code, run.signal)
                                : std::to_string(run.exit_code);
  const std::string at_line = " (line " + std::to_string(step.exit_line) + ")";
  if (step.killed) {
    // Both the crash and its name must agree: "killed SIGSEGV" fails for a plain exit as well as
    // for another signal.
    if (crash && *crash == *step.killed) return;
    judgement.mismatches.push_back(Mismatch{
        step.exit_line, kStepColumn,
        "ending: expected killed by " + *step.killed + ", got " +
            (crash ? got : platform::child_ending_text(run.exit_code, run.signal)) + at_line,
        true});
    // exit_code is none beside "killed", so without this return a crash by the wrong signal would
    // also be reported below as "expected any".
    return;
  }
  if (step.exit_code && (crash || *step.exit_code != run.exit_code)) {
    judgement.mismatches.push_back(Mismatch{
        step.exit_line, kStepColumn,
        "exit code: expected " + std::to_string(*step.exit_code) + ", got " + got + at_line, true});
  } else if (!step.exit_code && crash) {
    judgement.mismatches.push_back(Mismatch{step.exit_line, kStepColumn,
                                            "exit code: expected any, got " + got + at_line, true});
  }
}

}  // namespace

void judge_output_whole(const Expectation& expectation, JudgeContext& context) {
  const Subject subject = expectation.kind->subject;
  judge_whole(expectation.block, subject_name(subject),
              normalized_output(subject_output(subject, context.run), context.file.binary),
              context);
}

// Passes the output as captured, since judge_listed normalizes it; judge_whole takes text that is
// already normalized.
void judge_output_listed(const Expectation& expectation, JudgeContext& context) {
  const Subject subject = expectation.kind->subject;
  judge_listed(expectation, subject_name(subject), subject_output(subject, context.run), context);
}

void judge_home_path(const Expectation& expectation, JudgeContext& context) {
  const bool present = expectation.kind->check == Check::Exists;
  auto& mismatches = context.judgement.mismatches;
  for (const ListedText& item : expectation.texts) {
    std::error_code ignored;
    // The overload with an error code does not throw. A path whose status can't be read counts as
    // not existing, like a missing one.
    const auto status = std::filesystem::status(context.home.path() / item.text, ignored);
    const bool exists = std::filesystem::exists(status);
    // Needs its own test, because a file in the folder's place does exist and would pass the
    // comparison below.
    if (present && exists && item.folder && !std::filesystem::is_directory(status)) {
      mismatches.push_back(Mismatch{item.line, kBlockColumn,
                                    "home has " + shown_in_report(item.text) +
                                        ", but as a file, not a folder (line " +
                                        std::to_string(item.line) + ")"});
      continue;
    }
    if (exists == present) continue;
    mismatches.push_back(Mismatch{item.line, kBlockColumn,
                                  std::string(present ? "home has no " : "home has ") +
                                      shown_in_report(item.text) + (item.folder ? "/" : "") +
                                      " (line " + std::to_string(item.line) + ")" +
                                      (present ? "" : ", which it should lack")});
  }
}

// The file's whole content as an output block, or its substrings. A missing file, or a folder at
// the path, fails naming it.
void judge_home_file(const Expectation& expectation, JudgeContext& context) {
  auto& mismatches = context.judgement.mismatches;
  const std::string name = "home file " + shown_in_report(expectation.path);
  const std::string at_line = " (line " + std::to_string(expectation.line) + ")";
  const std::filesystem::path path = context.home.path() / expectation.path;
  std::error_code failed;
  const auto status = std::filesystem::status(path, failed);
  // Comes before the test for existence, which a folder would pass.
  if (std::filesystem::is_directory(status)) {
    mismatches.push_back(
        Mismatch{expectation.line, kStepColumn, name + " is a folder, not a file" + at_line});
    return;
  }
  // Applies to "lacks:" too: a file that isn't there does not meet it.
  if (!std::filesystem::exists(status)) {
    mismatches.push_back(
        Mismatch{expectation.line, kStepColumn,
                 "home has no file " + shown_in_report(expectation.path) + at_line});
    return;
  }
  auto content = platform::read_file(path);
  // On a failed read the blessed slot stays empty, so blessing leaves the block's lines alone.
  if (!content) {
    mismatches.push_back(Mismatch{expectation.line, kStepColumn,
                                  name + " could not be read: " + detailed(content.error())});
    return;
  }
  if (expectation.kind->check == Check::Whole) {
    judge_whole(expectation.block, name, normalized_output(*content, context.file.binary), context);
  } else {
    judge_listed(expectation, name, *content, context);
  }
}

StepJudgement judge_step(const Step& step, const CaseFile& file, const CapturedRun& run,
                         const IsolatedHome& home, const Redactions& redact,
                         std::optional<std::chrono::steady_clock::time_point> deadline) {
  StepJudgement judgement;
  judgement.outcome.exit_code = run.exit_code;
  // Set here as well as in judge_ending, which is not called for a bare step, whose exit line
  // blessing still has to write.
  judgement.outcome.killed = platform::crash_signal(run.exit_code, run.signal);
  if (step.bare() && !step.expects_output()) {
    judgement.mismatches.push_back(
        Mismatch{step.line, kStepColumn,
                 "the step expects nothing yet: run the case with GOLDEN_BLESS=1 to write what "
                 "it gives",
                 true});
  } else if (step.bare()) {
    judgement.mismatches.push_back(Mismatch{
        step.line, kStepColumn,
        "the step has no exit line (\"  exit N\", \"  exit any\" or \"  killed SIGNAME\"): "
        "run the case with GOLDEN_BLESS=1 to add it",
        true});
  } else {
    judge_ending(step, run, judgement);
  }
  if (step.bare()) {
    // The blocks blessing adds, each the whole output of its subject.
    for (const ExpectationKind& kind : expectation_kinds()) {
      if (!kind.blessing_adds) continue;
      // Kinds are compared by address, so the loop has to go over the table's own rows by
      // reference; a copy would match no expectation.
      const bool has = std::any_of(step.expectations.begin(), step.expectations.end(),
                                   [&](const Expectation& e) { return e.kind == &kind; });
      if (has) continue;
      StepOutcome::AddedBlock added{&kind, {}};
      const std::string text = normalized_output(subject_output(kind.subject, run), file.binary);
      for (const OutputLine& line : output_lines(text)) {
        added.lines.push_back(blessed_line(line, redact));
      }
      judgement.outcome.added.push_back(std::move(added));
    }
  }
  // One slot per expectation, at the same index, as blessed_case_text pairs them. Sized before the
  // loop because context.blessed points into the vector, and growing it later could leave that
  // pointer dangling.
  judgement.outcome.blocks.resize(step.expectations.size());
  JudgeContext context{file, run, home, redact, deadline, judgement};
  for (std::size_t index = 0; index < step.expectations.size(); ++index) {
    const Expectation& expectation = step.expectations[index];
    context.blessed = &judgement.outcome.blocks[index];
    expectation.kind->judge(expectation, context);
    // Mismatches found so far stay, and the slots of the expectations not reached stay empty.
    if (judgement.out_of_time) break;
  }
  return judgement;
}

}  // namespace gz::golden::case_files
