// Running a case's steps, judging each, and the report of the step that failed.
#include "tests/case_files/case_run.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_diff.hpp"
#include "common/visible_text.hpp"
#include "platform/child_ending.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/seconds_text.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "tests/case_files/case_bless.hpp"
#include "tests/case_files/case_matcher.hpp"
#include "tests/case_files/case_syntax.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/leak_check.hpp"
#include "tests/run_transcript.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden::case_files {
namespace {

// Columns of a position: a step's own lines start after two spaces, a block's lines after four.
constexpr std::uint32_t kStepColumn = 3;
constexpr std::uint32_t kBlockColumn = 5;
// The lines shown before and after the first mismatch of a block too large to align.
constexpr std::size_t kMismatchContext = 3;

using Clock = std::chrono::steady_clock;

// A step's time limit, which its child, the comparison of its outputs and its report share: the
// shorter of the case's %timeout and GOLDEN_ZIB_TIMEOUT, with the name of the one that applies.
struct StepLimit {
  std::optional<std::chrono::nanoseconds> limit;
  std::string_view name;
};

StepLimit step_limit(const CaseFile& file) {
  StepLimit chosen;
  // A bad value of the variable fails the step's run, which reads it too.
  if (const auto variable = zib_timeout(); variable && *variable) {
    chosen = StepLimit{**variable, kTimeoutVariable};
  }
  if (file.timeout && (!chosen.limit || *file.timeout < *chosen.limit)) {
    chosen = StepLimit{file.timeout, "%timeout"};
  }
  return chosen;
}

struct Mismatch {
  std::size_t line = 0;
  std::uint32_t column = kStepColumn;
  std::string text;
  // Whether blessing takes it away (the exit code, the blocks); the rest fail as usual.
  bool blessable = false;
};

[[noreturn]] void fail_at(const LoadedCase& c, std::size_t line, std::uint32_t column,
                          std::string message) {
  write_failure_report(message,
                       SourcePosition{c.source_file, static_cast<std::uint32_t>(line), column});
  throw TestFailure(std::move(message), std::source_location::current());
}

std::string stream_name(Stream stream) {
  return stream == Stream::Stdout ? "stdout" : "stderr";
}

// At most the transcript's limit of an output, cut after the last whole line that fits.
std::string_view quoted_part(std::string_view output) {
  if (output.size() <= kTranscriptOutputLimit) return output;
  const std::string_view start = output.substr(0, kTranscriptOutputLimit);
  const std::size_t last = start.rfind('\n');
  return last == std::string_view::npos ? start : start.substr(0, last + 1);
}

std::string cut_note(std::string_view output) {
  if (output.size() <= kTranscriptOutputLimit) return {};
  return "(cut after " + std::to_string(kTranscriptOutputLimit) + " of " +
         std::to_string(output.size()) + " bytes)\n";
}

// The folder every step runs in: the home, or %cwd under it.
std::filesystem::path step_folder(const IsolatedHome& home, const CaseFile& file) {
  return file.cwd ? home.path() / *file.cwd : home.path();
}

ZibCommand step_command(const IsolatedHome& home, const CaseFile& file, const Step& step) {
  ZibCommand command = zib_command(home);
  command.working_folder(step_folder(home, file));
  for (const std::string& arg : step.args) command.arg(arg);
  // Values name the home, the suite and the tool as output lines do; the variables the suite
  // sets may be changed or removed too (the home is made and removed all the same).
  const std::string home_text = platform::path_text(home.path());
  const std::string root_text = platform::path_text(suite_root());
  const std::string zib_text = platform::path_text(zib_binary());
  const auto value_of = [&](const std::string& value) {
    return expanded_value(value, home_text, root_text, zib_text);
  };
  for (const auto& [name, value] : file.env) command.env(name, value_of(value));
  for (const std::string& name : file.env_removed) command.without(name);
  for (const auto& [name, value] : step.env) command.env(name, value_of(value));
  if (file.timeout) command.time_limit(*file.timeout);
  command.input(step.input);
  return command;
}

// Every mismatch of one step's run, and the outcome blessing writes.
struct StepJudgement {
  std::vector<Mismatch> mismatches;
  StepOutcome outcome;
  // The comparison ran past the step's time limit: the rest does not hold.
  bool out_of_time = false;
};

// The first mismatch of a block too large to align, with the lines around it on both sides.
std::string first_mismatch_diff(const WholeOutput& block, const std::vector<OutputLine>& lines,
                                const BlockComparison& comparison, const Redactions& redact) {
  const auto window = [](std::size_t at, std::size_t size) {
    const std::size_t begin = at > kMismatchContext ? at - kMismatchContext : 0;
    return std::pair{begin, std::min(size, at + kMismatchContext + 1)};
  };
  const auto [e_begin, e_end] = window(comparison.first_expected, block.lines.size());
  const auto [o_begin, o_end] = window(comparison.first_output, lines.size());
  std::string expected;
  for (std::size_t i = e_begin; i < e_end; ++i) {
    expected += shown_in_report(diff_shown(block.lines[i]));
    if (!block.lines[i].no_eol) expected += '\n';
  }
  std::string actual;
  for (std::size_t j = o_begin; j < o_end; ++j) {
    actual += shown_in_report(diff_shown(lines[j], redact));
    if (!lines[j].no_eol) actual += '\n';
  }
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string text = "(";
  text += std::to_string(block.lines.size());
  text += " expected lines against ";
  text += std::to_string(lines.size());
  text += " output lines are too many to align: the first mismatch, with the lines around it)\n";
  text += unified_diff(expected, actual, "expected", "actual", kMismatchContext, e_begin + 1,
                       o_begin + 1, true);
  return text;
}

void judge_whole(const WholeOutput& block, std::string_view name, const std::string& text,
                 const Redactions& redact, std::optional<Clock::time_point> deadline,
                 StepJudgement& judgement, std::optional<std::vector<std::string>>& blessed);

void judge_block(const std::optional<WholeOutput>& block, Stream stream, std::string_view output,
                 const CaseFile& file, const Redactions& redact, bool bare,
                 std::optional<Clock::time_point> deadline, StepJudgement& judgement) {
  const std::string text = normalized_output(output, file.binary);
  auto& blessed =
      stream == Stream::Stdout ? judgement.outcome.stdout_lines : judgement.outcome.stderr_lines;
  if (!block) {
    if (bare) {
      blessed.emplace();
      for (const OutputLine& line : output_lines(text)) {
        blessed->push_back(blessed_line(line, redact));
      }
    }
    return;
  }
  judge_whole(*block, stream_name(stream), text, redact, deadline, judgement, blessed);
}

// A block of expected lines against a text (an output, or a home file's content, normalized):
// its mismatch, and the lines blessing writes.
void judge_whole(const WholeOutput& block_in, std::string_view name, const std::string& text,
                 const Redactions& redact, std::optional<Clock::time_point> deadline,
                 StepJudgement& judgement, std::optional<std::vector<std::string>>& blessed) {
  const WholeOutput* block = &block_in;
  const std::vector<OutputLine> lines = output_lines(text);
  const BlockComparison comparison = compare_block(*block, lines, redact, deadline);
  if (comparison.out_of_time) {
    judgement.out_of_time = true;
    return;
  }
  blessed = comparison.blessed;
  if (!comparison.aligned) judgement.outcome.unaligned_blocks.push_back(block->line);
  if (comparison.matches) return;
  std::string text_of = std::string(name) + " differs (line " + std::to_string(block->line) +
                        "), expected lines against the output, redacted:\n";
  const std::string_view quoted = quoted_part(text);
  std::string shown_after = comparison.blessed_shown;
  if (quoted.size() != text.size()) {
    // A cut output is diffed as far as it is quoted.
    shown_after.clear();
    for (const OutputLine& line : output_lines(quoted)) {
      shown_after += shown_in_report(diff_shown(line, redact));
      if (!line.no_eol) shown_after += '\n';
    }
  }
  if (comparison.aligned) {
    text_of +=
        unified_diff(comparison.expected_shown, shown_after, "expected", "actual", 3, 1, 1, true);
    text_of += cut_note(text);
  } else {
    text_of += first_mismatch_diff(*block, lines, comparison, redact);
  }
  const bool on_header = comparison.mismatch_line == block->line;
  judgement.mismatches.push_back(
      Mismatch{comparison.mismatch_line, on_header ? kStepColumn : kBlockColumn, text_of, true});
}

// What a has: or lacks: line was looked for in, as a failure quotes it: every byte visible, at
// most the transcript's limit of it.
std::string searched_text(std::string_view name, std::string_view text) {
  if (text.empty()) return std::string(name) + " was empty";
  std::string quoted = std::string(name) + ", where it was looked for:\n";
  quoted += visible_text(quoted_part(text));
  if (!quoted.ends_with('\n')) quoted += "\n(no line feed at its end)\n";
  quoted += cut_note(text);
  return quoted;
}

void judge_listed(const std::vector<ListedText>& listed, bool present, std::string_view name,
                  std::string_view output, const CaseFile& file, StepJudgement& judgement) {
  const std::string text = normalized_output(output, file.binary);
  bool quoted = false;
  for (const ListedText& item : listed) {
    const bool found = text.find(item.text) != std::string::npos;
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
    judgement.mismatches.push_back(Mismatch{item.line, kBlockColumn, std::move(message)});
  }
}

void judge_home(const std::vector<ListedText>& paths, bool present, const IsolatedHome& home,
                StepJudgement& judgement) {
  for (const ListedText& item : paths) {
    std::error_code ignored;
    const auto status = std::filesystem::status(home.path() / item.text, ignored);
    const bool exists = std::filesystem::exists(status);
    if (present && exists && item.folder && !std::filesystem::is_directory(status)) {
      judgement.mismatches.push_back(Mismatch{item.line, kBlockColumn,
                                              "home has " + shown_in_report(item.text) +
                                                  ", but as a file, not a folder (line " +
                                                  std::to_string(item.line) + ")"});
      continue;
    }
    if (exists == present) continue;
    judgement.mismatches.push_back(
        Mismatch{item.line, kBlockColumn,
                 std::string(present ? "home has no " : "home has ") + shown_in_report(item.text) +
                     (item.folder ? "/" : "") + " (line " + std::to_string(item.line) + ")" +
                     (present ? "" : ", which it should lack")});
  }
}

// Each "home file PATH" check of the step: the file's whole content as an output block, or its
// substrings. A missing file, or a folder at the path, fails naming it.
void judge_home_files(const Step& step, const CaseFile& file, const IsolatedHome& home,
                      const Redactions& redact, std::optional<Clock::time_point> deadline,
                      StepJudgement& judgement) {
  auto& blessed = judgement.outcome.home_file_lines;
  blessed.resize(step.home_files.size());
  for (std::size_t index = 0; index < step.home_files.size(); ++index) {
    const HomeFile& check = step.home_files[index];
    const std::string name = "home file " + shown_in_report(check.path);
    const std::string at_line = " (line " + std::to_string(check.line) + ")";
    const std::filesystem::path path = home.path() / check.path;
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (std::filesystem::is_directory(status)) {
      judgement.mismatches.push_back(
          Mismatch{check.line, kStepColumn, name + " is a folder, not a file" + at_line});
      continue;
    }
    if (!std::filesystem::exists(status)) {
      judgement.mismatches.push_back(Mismatch{
          check.line, kStepColumn, "home has no file " + shown_in_report(check.path) + at_line});
      continue;
    }
    auto content = platform::read_file(path);
    if (!content) {
      judgement.mismatches.push_back(Mismatch{
          check.line, kStepColumn, name + " could not be read: " + detailed(content.error())});
      continue;
    }
    if (check.check == FileCheck::Whole) {
      judge_whole(check.block, name, normalized_output(*content, file.binary), redact, deadline,
                  judgement, blessed[index]);
      if (judgement.out_of_time) return;
    } else {
      judge_listed(check.texts, check.check == FileCheck::Has, name, *content, file, judgement);
    }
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
    if (crash && *crash == *step.killed) return;
    judgement.mismatches.push_back(Mismatch{
        step.exit_line, kStepColumn,
        "ending: expected killed by " + *step.killed + ", got " +
            (crash ? got : platform::child_ending_text(run.exit_code, run.signal)) + at_line,
        true});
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

StepJudgement judge_step(const Step& step, const CaseFile& file, const CapturedRun& run,
                         const IsolatedHome& home, const Redactions& redact,
                         std::optional<Clock::time_point> deadline) {
  StepJudgement judgement;
  judgement.outcome.exit_code = run.exit_code;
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
  judge_block(step.stdout_block, Stream::Stdout, run.stdout_bytes, file, redact, step.bare(),
              deadline, judgement);
  if (judgement.out_of_time) return judgement;
  judge_block(step.stderr_block, Stream::Stderr, run.stderr_bytes, file, redact, step.bare(),
              deadline, judgement);
  if (judgement.out_of_time) return judgement;
  judge_listed(step.stdout_has, true, "stdout", run.stdout_bytes, file, judgement);
  judge_listed(step.stdout_lacks, false, "stdout", run.stdout_bytes, file, judgement);
  judge_listed(step.stderr_has, true, "stderr", run.stderr_bytes, file, judgement);
  judge_listed(step.stderr_lacks, false, "stderr", run.stderr_bytes, file, judgement);
  judge_home(step.home_has, true, home, judgement);
  judge_home(step.home_lacks, false, home, judgement);
  judge_home_files(step, file, home, redact, deadline, judgement);
  return judgement;
}

// Writes what blessing makes of the case: into the case file itself, or into GOLDEN_ACTUAL_DIR.
void write_blessed(const LoadedCase& c, const std::vector<StepOutcome>& outcomes, bool bless) {
  const std::string text = blessed_case_text(c.file, outcomes);
  if (bless) {
    // The blocks that were too big to align are named in the summary: their lines are the whole
    // output, with only the pattern lines that still match kept.
    std::string note;
    for (const StepOutcome& outcome : outcomes) {
      for (const std::size_t line : outcome.unaligned_blocks) {
        note += note.empty() ? "too big to align, written whole but for the pattern lines that "
                               "still match: the block of line "
                             : ", of line ";
        note += std::to_string(line);
      }
    }
    // Only over the file as the run read it: an edit made meanwhile stays.
    if (auto written = bless_file(c.path, text, GoldenForm::Bytes, c.text, note); !written) {
      fail_at(c, 1, 1, "could not bless " + c.source_file + ": " + detailed(written.error()));
    }
    return;
  }
  const auto folder = platform::env_path(kActualDirVariable);
  if (!folder || !*folder) return;
  const std::filesystem::path& dir = **folder;
  const std::filesystem::path target = dir / c.path.filename();
  if (auto made = platform::create_folders(dir); !made) {
    std::cerr << "could not write " << platform::path_text(target) << ": " << detailed(made.error())
              << '\n';
    return;
  }
  // Refused at start; looked at again, as a link may have taken the folder's place since.
  if (is_cases_folder(dir)) {
    std::cerr << "could not write " << platform::path_text(target)
              << ": its folder is the folder of the case files\n";
    return;
  }
  // Replaced as a blessed file is: never written into in place, where a failure would leave a
  // part of it and a second name of the file would change too.
  if (auto written = platform::replace_file_content(target, text); !written) {
    std::cerr << "could not write " << platform::path_text(target) << ": "
              << detailed(written.error()) << '\n';
    return;
  }
  std::cerr << "what blessing would write: " << platform::path_text(target) << '\n';
}

// The first link on the way from the home to `relative` (a path under it, forward slashes), the
// path itself included: what a put or %cwd makes never follows one, which could lead out of the
// home. None when there is none up to where the path ends or stops existing.
std::optional<std::string> link_on_the_way(const IsolatedHome& home, std::string_view relative) {
  std::filesystem::path at = home.path();
  std::string walked;
  for (std::size_t begin = 0; begin <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', begin), relative.size());
    const std::string_view piece = relative.substr(begin, end - begin);
    if (!walked.empty()) walked += '/';
    walked += piece;
    at /= std::string(piece);
    std::error_code failed;
    const auto status = std::filesystem::symlink_status(at, failed);
    if (std::filesystem::is_symlink(status)) return walked;
    if (!std::filesystem::exists(status)) return std::nullopt;
    begin = end + 1;
  }
  return std::nullopt;
}

// Makes a "home put" in the home: its folder, or its file with its folders; what fails it names
// its line.
void make_put(const LoadedCase& c, const IsolatedHome& home, const HomePut& put) {
  const std::string what = "home put " + shown_in_report(put.path) + (put.folder ? "/" : "") +
                           " (line " + std::to_string(put.line) + ")";
  if (const auto link = link_on_the_way(home, put.path)) {
    fail_at(c, put.line, kStepColumn,
            what + ": " + shown_in_report(*link) + " is a link, which a put never follows");
  }
  const std::filesystem::path target = home.path() / put.path;
  const std::filesystem::path folder = put.folder ? target : target.parent_path();
  if (auto made = platform::create_folders(folder); !made) {
    fail_at(c, put.line, kStepColumn, what + ": " + detailed(made.error()));
  }
  if (put.folder) return;
  if (auto good = platform::refuse_all_but_file(target); !good) {
    fail_at(c, put.line, kStepColumn, what + ": " + detailed(good.error()));
  }
  if (auto written = platform::replace_file_content(target, put.content); !written) {
    fail_at(c, put.line, kStepColumn, what + ": " + detailed(written.error()));
  }
}

// The puts that stand before step `index`, in their order.
void make_puts_before(const LoadedCase& c, const IsolatedHome& home, std::size_t index) {
  for (const HomePut& put : c.file.puts) {
    if (put.before_step == index) make_put(c, home, put);
  }
}

// The folder of %cwd, made if missing (never through a link).
void make_step_folder(const LoadedCase& c, const IsolatedHome& home) {
  if (!c.file.cwd) return;
  const std::string what = "%cwd " + shown_in_report(*c.file.cwd);
  if (const auto link = link_on_the_way(home, *c.file.cwd)) {
    fail_at(c, 1, 1, what + ": " + shown_in_report(*link) + " is a link");
  }
  if (auto made = platform::create_folders(step_folder(home, c.file)); !made) {
    fail_at(c, 1, 1, what + ": " + detailed(made.error()));
  }
}

std::string step_heading(std::size_t number, const Step& step) {
  return "step " + std::to_string(number) + " (line " + std::to_string(step.line) + "): $ " +
         shown_in_report(step.command);
}

// The report of a failed step, at its first mismatch.
struct StepFailure {
  std::size_t line = 0;
  std::uint32_t column = kStepColumn;
  std::string message;
};

StepFailure step_failure(const LoadedCase& c, std::size_t index, const Step& step,
                         const std::string& earlier, std::vector<Mismatch> mismatches) {
  std::sort(mismatches.begin(), mismatches.end(),
            [](const Mismatch& a, const Mismatch& b) { return a.line < b.line; });
  std::string message = "case " + c.source_file + ": step " + std::to_string(index + 1) + " of " +
                        std::to_string(c.file.steps.size()) + " failed\n" + earlier +
                        step_heading(index + 1, step) + "\n";
  for (const Mismatch& mismatch : mismatches) {
    message += mismatch.text;
    if (!message.ends_with('\n')) message += '\n';
  }
  message.pop_back();
  return StepFailure{mismatches.front().line, mismatches.front().column, std::move(message)};
}

}  // namespace

void run_case(const LoadedCase& c) {
  const ScopedTranscript transcript;
  const auto bless_setting = blessing();
  const bool bless = bless_setting && *bless_setting;
  const IsolatedHome home = make_isolated_home();
  const Redactions redact = redactions_for(home.path());
  std::vector<StepOutcome> outcomes;
  std::string earlier;
  const auto actual_folder = platform::env_path(kActualDirVariable);
  const bool actual = !bless && actual_folder && *actual_folder;
  std::optional<StepFailure> first_failure;
  for (std::size_t index = 0; index < c.file.steps.size(); ++index) {
    const Step& step = c.file.steps[index];
    make_puts_before(c, home, index);
    // Made before each step: a step may remove it.
    make_step_folder(c, home);
    const StepLimit limit = step_limit(c.file);
    std::optional<Clock::time_point> deadline;
    if (limit.limit) deadline = Clock::now() + *limit.limit;
    const auto run = step_command(home, c.file, step).run();
    if (!run) {
      // A step that did not run to its end (it could not start, ran out of time, or was stopped
      // as the run ends by a signal) leaves the case file as it is: what it would be blessed
      // with is not what the tool does.
      fail_at(c, step.line, kStepColumn,
              "case " + c.source_file + ": step " + std::to_string(index + 1) + " of " +
                  std::to_string(c.file.steps.size()) + " failed\n" + earlier +
                  step_heading(index + 1, step) + "\ncould not run it: " + detailed(run.error()));
    }
    StepJudgement judgement = judge_step(step, c.file, *run, home, redact, deadline);
    // The comparison and the report count against the step's time limit: a step that ran past it
    // fails, and blesses nothing.
    if (judgement.out_of_time || (deadline && Clock::now() >= *deadline)) {
      fail_at(c, step.line, kStepColumn,
              "case " + c.source_file + ": step " + std::to_string(index + 1) + " of " +
                  std::to_string(c.file.steps.size()) + " failed\n" + earlier +
                  step_heading(index + 1, step) + "\nthe step ran out of time after " +
                  seconds_exact(*limit.limit) + " s (" + std::string(limit.name) +
                  ") while its output was compared with the case");
    }
    outcomes.push_back(std::move(judgement.outcome));
    // What blessing writes is no mismatch any more; the rest fails as usual.
    if (bless) std::erase_if(judgement.mismatches, [](const Mismatch& m) { return m.blessable; });
    if (!judgement.mismatches.empty() && !first_failure) {
      first_failure = step_failure(c, index, step, earlier, std::move(judgement.mismatches));
      // Without blessing or a folder for what it would write, the case ends at its first failed
      // step; with one, every step runs, so that one run writes them all.
      if (!bless && !actual) break;
    }
    const auto crash = platform::crash_signal(run->exit_code, run->signal);
    earlier += step_heading(index + 1, step) +
               (crash ? ": killed " + *crash : ": exit " + std::to_string(run->exit_code)) + "\n";
  }
  if (bless || (actual && first_failure)) write_blessed(c, outcomes, bless);
  if (first_failure) {
    fail_at(c, first_failure->line, first_failure->column, std::move(first_failure->message));
  }
}

void run_case_test(const void* loaded_case) {
  ScopedLeakCheck leaks;
  run_case(*static_cast<const LoadedCase*>(loaded_case));
  leaks.check();
}

}  // namespace gz::golden::case_files
