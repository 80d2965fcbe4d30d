// The tool's command: a child to start once in a home, and what its run to the end gave.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/process.hpp"
#include "tests/isolated_home.hpp"

namespace gz::golden {

/// What one finished child gave.
/// The outputs are moved here from the child's run, not copied.
struct CapturedRun {
  std::int32_t exit_code = 0;
  /// The signal that ended a POSIX child (its exit_code is then -1); 0 when it exited.
  int signal = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;

  /// Standard error as a message quotes it: decoded as UTF-8, every invalid sequence replaced
  /// by U+FFFD; past its first 64 KiB cut, with a line "(cut after 65536 of N bytes)".
  std::string stderr_text() const;
  /// Whether the whole standard error, read as text, holds `marker`.
  bool stderr_contains(std::string_view marker) const;
};

/// A child to start once, with an empty standard input and both outputs captured.
class ZibCommand {
 public:
  /// A command whose child's group is stopped when its run ends.
  explicit ZibCommand(std::filesystem::path program) : program_(std::move(program)) {}
  /// A command made for `home`, which keeps its child's group until the home goes. The home must
  /// outlive the command's runs; the environment is set apart from this (home_environment).
  ZibCommand(std::filesystem::path program, const IsolatedHome& home)
      : program_(std::move(program)), home_(&home) {}

  ZibCommand& arg(std::string argument);
  ZibCommand& env(std::string name, std::string value);
  /// Keeps the suite's variable `name` from the child (a variable that env sets still reaches it).
  ZibCommand& env_remove(std::string name);
  /// Keeps `name` from the child altogether: neither the suite's variable nor a value that env
  /// gave before reaches it.
  ZibCommand& without(std::string name);
  /// Gives the child `bytes` on its standard input instead of an empty one.
  ZibCommand& input(std::string bytes);
  /// Starts the child in `folder` instead of this program's current folder.
  ZibCommand& working_folder(std::filesystem::path folder);
  /// A time limit of the child's own; the shorter of it and GOLDEN_ZIB_TIMEOUT applies.
  ZibCommand& time_limit(std::chrono::nanoseconds limit);
  /// Runs the child to its end: its exit and the end of both its outputs. Gives the error that
  /// kept it from being started or waited for. With GOLDEN_ZIB_TIMEOUT, a child that has not
  /// ended within that time is stopped together with every process it started, the output that
  /// arrived is written to standard error (the test's captured output), and the error says that
  /// the command ran out of time. The child runs in a group of its own (a POSIX process group, a
  /// Windows job); what is left of that group is stopped when the command's home goes, or at the
  /// end of the run for a command made without a home.
  /// A child that ends after an ending signal came was stopped by the suite: its run is an error
  /// (of kind interrupted), never an exit code of the tool's.
  /// With GOLDEN_TRANSCRIPT=1, inside a golden case, the run is recorded in the case's transcript.
  Result<CapturedRun, Error> run() const;
  /// Runs the child as `run` does, or fails the test at `where` with `what`, a colon and the
  /// error's detailed form.
  CapturedRun run_or_fail(std::string_view what,
                          std::source_location where = std::source_location::current()) const;
  /// The command as messages show it: the program, then each argument, an argument that is empty
  /// or holds white space or a double quote in double quotes.
  std::string text() const;
  /// The command as a POSIX shell reads it back: the program and each argument as one word.
  std::string shell_text() const;

 private:
  // The error keeps how the run failed (not started, not waited for, out of time) for the
  // transcript; run() gives only its Error.
  Result<CapturedRun, platform::ChildError> run_to_end() const;
  void record(const Result<CapturedRun, platform::ChildError>& result) const;

  std::filesystem::path program_;
  const IsolatedHome* home_ = nullptr;
  std::vector<std::string> args_;
  Environment env_;
  std::vector<std::string> env_removed_;
  std::string input_;
  std::filesystem::path working_folder_;
  std::optional<std::chrono::nanoseconds> own_limit_;
};

/// The tool (zib_binary, read once) with the home environment of `home`, made for `home`.
ZibCommand zib_command(const IsolatedHome& home);

/// `bash -c "echo 'MESSAGE' | TOOL deliver RECEIVER SENDER"` with the home environment of `home`,
/// made for `home`, where TOOL is always the default tool.
ZibCommand delivery_shell(const IsolatedHome& home, std::string_view message,
                          std::string_view receiver, std::string_view sender);

}  // namespace gz::golden
