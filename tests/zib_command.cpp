// The tool's command: the child it starts, its run to the end (or out of time) and the transcript.
#include "tests/zib_command.hpp"

#include <chrono>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

#include "common/output_cut.hpp"
#include "common/quoting.hpp"
#include "common/utf8.hpp"
#include "platform/child_ending.hpp"
#include "platform/ending_signals.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "runner/execution/failure.hpp"
#include "runner/vocabulary/seconds_text.hpp"
#include "tests/run_observer.hpp"
#include "tests/run_transcript.hpp"
#include "tests/suite_paths.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// What ends `text` as a line when it is written: a line feed unless it is empty or has one.
std::string_view line_end_after(std::string_view text) {
  return !text.empty() && text.back() != '\n' ? "\n" : "";
}

// An output as a message quotes it: its first 64 KiB, ended as a line, then the note of its full
// size when there was more. `Text` decodes the bytes shown, or keeps them.
template <class Text>
std::string quoted_output(std::string_view bytes, Text text) {
  const std::string_view head = output_head(bytes);
  std::string quoted = text(head);
  if (head.size() < bytes.size()) {
    quoted += line_end_after(quoted);
    quoted += cut_note(kShownOutputLimit, bytes.size());
  }
  return quoted;
}

std::string kept_bytes(std::string_view bytes) {
  return std::string(bytes);
}

// An output so far, as the message of a run out of time shows it: ended as a line.
std::string output_so_far(std::string_view bytes) {
  std::string text = quoted_output(bytes, kept_bytes);
  text += line_end_after(text);
  return text;
}

// A child the suite stopped (out of time, or past its output limit): `what` on standard error with
// what it printed so far, and as the error the failure carries.
platform::ChildError stopped_with_output(platform::ChildError failure, std::errc kind,
                                         const std::string& what) {
  std::cerr << what << "\n--- its standard output so far ---\n"
            << output_so_far(failure.out) << "--- its standard error so far ---\n"
            << output_so_far(failure.err);
  failure.error = platform::error_of_kind(kind, what);
  return failure;
}

}  // namespace

std::string CapturedRun::stderr_text() const {
  return quoted_output(stderr_bytes, decode_lossy);
}

bool CapturedRun::stderr_contains(std::string_view marker) const {
  return decode_lossy(stderr_bytes).find(marker) != std::string::npos;
}

ZibCommand& ZibCommand::arg(std::string argument) {
  args_.push_back(std::move(argument));
  return *this;
}

ZibCommand& ZibCommand::env(std::string name, std::string value) {
  env_.emplace_back(std::move(name), std::move(value));
  return *this;
}

ZibCommand& ZibCommand::env_remove(std::string name) {
  env_removed_.push_back(std::move(name));
  return *this;
}

ZibCommand& ZibCommand::without(std::string name) {
  std::erase_if(env_, [&](const auto& variable) { return variable.first == name; });
  env_removed_.push_back(std::move(name));
  return *this;
}

ZibCommand& ZibCommand::input(std::string bytes) {
  input_ = std::move(bytes);
  return *this;
}

ZibCommand& ZibCommand::working_folder(std::filesystem::path folder) {
  working_folder_ = std::move(folder);
  return *this;
}

ZibCommand& ZibCommand::time_limit(std::chrono::nanoseconds limit) {
  own_limit_ = limit;
  return *this;
}

std::string ZibCommand::text() const {
  std::string text = platform::path_text(program_);
  for (const std::string& argument : args_) {
    text += ' ';
    text += display_argument(argument);
  }
  return text;
}

Result<CapturedRun, Error> ZibCommand::run() const {
  auto result = run_to_end();
  if (transcript_recording()) record(result);
  if (!result) return Err{std::move(result.error().error)};
  return std::move(result).value();
}

std::string ZibCommand::shell_text() const {
  std::string text = shell_word(platform::path_text(program_));
  for (const std::string& argument : args_) {
    text += ' ';
    text += shell_word(argument);
  }
  return text;
}

void ZibCommand::record(const Result<CapturedRun, platform::ChildError>& result) const {
  TranscriptRun run;
  run.command = shell_text();
  for (const auto& [name, value] : env_) {
    if (name == "HOME") run.home = value;
  }
  if (result) {
    run.ending = platform::child_ending_text(result->exit_code, result->signal);
    run.has_outputs = true;
    run.stdout_start = transcript_start(result->stdout_bytes);
    run.stderr_start = transcript_start(result->stderr_bytes);
    run.stdout_size = result->stdout_bytes.size();
    run.stderr_size = result->stderr_bytes.size();
  } else if (result.error().kind == platform::ChildFailure::TimedOut) {
    run.ending = "ran out of time: " + detailed(result.error().error) +
                 "\n(its output so far is shown above, where it was stopped)";
  } else if (result.error().kind == platform::ChildFailure::TooMuchOutput) {
    run.ending = "wrote too much: " + detailed(result.error().error) +
                 "\n(its output so far is shown above, where it was stopped)";
  } else if (result.error().kind == platform::ChildFailure::NotWaited) {
    run.ending = "could not wait for it: " + detailed(result.error().error);
  } else if (result.error().kind == platform::ChildFailure::NotRead) {
    run.ending = "could not read its output: " + detailed(result.error().error);
  } else {
    run.ending = "could not start: " + detailed(result.error().error);
  }
  record_transcript_run(std::move(run));
}

Result<CapturedRun, platform::ChildError> ZibCommand::run_to_end() const {
  const auto limit = zib_timeout();
  const auto most_output = zib_max_output();
  if (!limit || !most_output) {
    return Err{
        platform::ChildError{platform::ChildFailure::NotStarted,
                             platform::error_of_kind(std::errc::invalid_argument,
                                                     limit ? most_output.error() : limit.error()),
                             {},
                             {}}};
  }
  platform::ChildSpec spec{platform::path_bytes(program_), args_, env_};
  spec.contained = true;
  spec.output_limit = *most_output;
  spec.env_removed = env_removed_;
  spec.input = input_;
  if (!working_folder_.empty()) spec.working_folder = platform::path_bytes(working_folder_);
  ScopedRunObserver::show(spec);
  std::optional<std::chrono::nanoseconds> chosen = *limit;
  const bool own = own_limit_ && (!chosen || *own_limit_ < *chosen);
  if (own) chosen = own_limit_;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (chosen) deadline = std::chrono::steady_clock::now() + *chosen;
  auto run = platform::run_child(spec, deadline);
  if (!run) {
    platform::ChildError& failure = run.error();
    if (failure.kind == platform::ChildFailure::TooMuchOutput) {
      // The platform's words name the stream: "its standard output passed the limit of N bytes".
      std::string what = "`";
      what += text();
      what += "` was stopped with every process it started: ";
      what += failure.error.description;
      what += " (";
      what += kMaxOutputVariable;
      what += ")";
      return Err{stopped_with_output(std::move(failure), std::errc::file_too_large, what)};
    }
    if (failure.kind != platform::ChildFailure::TimedOut) return Err{std::move(failure)};
    // Appended piece by piece: GCC 12's optimised build warns of an overlap that cannot be in a
    // literal put before a temporary string.
    std::string what = "`";
    what += text();
    what += "` ran out of time after ";
    what += seconds_exact(*chosen);
    what += " s (";
    if (own) {
      what += "%timeout";
    } else {
      what += kTimeoutVariable;
    }
    what += ") and was stopped with every process it started";
    return Err{stopped_with_output(std::move(failure), std::errc::timed_out, what)};
  }
  // What the child left running stays until its home goes; without a home, it goes now.
  if (home_ != nullptr) home_->keep(std::move(run->group));
  // Once an ending signal has come, the suite stops every group: how the child ended is then the
  // suite's doing, never the tool's exit code, and no check or blessing may take it for one.
  if (platform::ending_signal_arrived()) {
    std::string what = "`";
    what += text();
    what += "` was stopped as the run ends by a signal: how it ended is not the tool's";
    return Err{platform::ChildError{platform::ChildFailure::NotWaited,
                                    platform::error_of_kind(std::errc::interrupted, what),
                                    {},
                                    {}}};
  }
  return CapturedRun{run->exit_code, run->signal, std::move(run->out), std::move(run->err)};
}

CapturedRun ZibCommand::run_or_fail(std::string_view what, std::source_location where) const {
  auto captured = run();
  if (!captured) fail(std::string(what) + ": " + detailed(captured.error()), where);
  return std::move(captured).value();
}

ZibCommand zib_command(const IsolatedHome& home) {
  const auto tool = zib_binary();
  ZibCommand command(tool, home);
  for (auto& [name, value] : home_environment(home.path(), tool)) command.env(name, value);
  return command;
}

ZibCommand delivery_shell(const IsolatedHome& home, std::string_view message,
                          std::string_view receiver, std::string_view sender) {
  const auto tool = default_zib_binary();
  const std::string script = "echo '" + std::string(message) + "' | " +
                             shell_quoted(slash_text(tool)) + " deliver " + std::string(receiver) +
                             " " + std::string(sender);
  ZibCommand command("bash", home);
  command.arg("-c").arg(script);
  for (auto& [name, value] : home_environment(home.path(), tool)) command.env(name, value);
  return command;
}

}  // namespace gz::golden
