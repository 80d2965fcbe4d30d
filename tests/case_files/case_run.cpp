// Running a case's steps, judging each, and the report of the step that failed.
#include "tests/case_files/case_run.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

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
#include "tests/case_files/case_judgement.hpp"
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

[[noreturn]] void fail_at(const LoadedCase& c, std::size_t line, std::uint32_t column,
                          std::string message) {
  write_failure_report(message,
                       SourcePosition{c.source_file, static_cast<std::uint32_t>(line), column});
  throw TestFailure(std::move(message), std::source_location::current());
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
  // By line; mismatches of one line (none today: each line is one expectation's, and each judge
  // files one mismatch a line) in the order they were filed.
  std::vector<std::size_t> order(mismatches.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return mismatches[a].line != mismatches[b].line ? mismatches[a].line < mismatches[b].line
                                                    : a < b;
  });
  std::string message = "case " + c.source_file + ": step " + std::to_string(index + 1) + " of " +
                        std::to_string(c.file.steps.size()) + " failed\n" + earlier +
                        step_heading(index + 1, step) + "\n";
  for (const std::size_t at : order) {
    message += mismatches[at].text;
    if (!message.ends_with('\n')) message += '\n';
  }
  message.pop_back();
  const Mismatch& first = mismatches[order.front()];
  return StepFailure{first.line, first.column, std::move(message)};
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
