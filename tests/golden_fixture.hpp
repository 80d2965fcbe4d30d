// The golden suite's fixture: where the suite and its tool are, the isolated home a case runs in,
// the tool's runs, and the golden files each case compares with (or blesses).
//
// Every function that can fail the test takes its caller's position, so that a failure names the
// line of the case that called it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal_number.hpp"
#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/process.hpp"

namespace gz::golden {

using Environment = std::vector<std::pair<std::string, std::string>>;

/// The project folder, fixed when the suite was configured.
std::filesystem::path suite_root();
/// The folder of the golden files: the suite root joined with "tests/golden/zib".
std::filesystem::path golden_dir();
/// `<suite root>/target/debug/zib`, with the platform's executable extension; the tool that
/// GOLDEN_ZIB names instead when it is set. Every run of the tool starts from this location:
/// the settings file, the pipelines and the direct runs.
std::filesystem::path default_zib_binary();
/// ZIB_BINARY when it is set to valid text, else the default location; read at every call.
std::filesystem::path zib_binary();

/// The path as text with every backslash turned into a forward slash.
std::string slash_text(const std::filesystem::path& path);

/// The host assistant's settings file naming the tool at slash text `tool`.
std::string settings_json(std::string_view tool);

/// A fresh folder in the system's temporary folder, removed with everything in it when it goes.
/// The groups of the commands made for it (see ZibCommand) are stopped first: nothing that the
/// test started outlives it, nor holds files in it. With GOLDEN_KEEP_HOME the folder stays
/// (`always`, or `failed` when the home goes while its test fails) and its path is written to
/// standard error, the test's captured output. A folder that cannot be removed (whatever stays
/// in it) is named on the process's standard error with the system's reason; with no memory left
/// for the reason's words, the folder is removed all the same and the message says so.
class IsolatedHome {
 public:
  explicit IsolatedHome(std::filesystem::path path);
  IsolatedHome(IsolatedHome&& other) noexcept
      : path_(std::exchange(other.path_, {})),
        failures_when_made_(other.failures_when_made_),
        left_running_(std::move(other.left_running_)),
        unremoved_note_(std::move(other.unremoved_note_)),
        abrupt_end_id_(std::exchange(other.abrupt_end_id_, 0)) {}
  IsolatedHome& operator=(IsolatedHome&&) = delete;
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;
  ~IsolatedHome();

  const std::filesystem::path& path() const { return path_; }

  /// Keeps what a command made for this home left running (a receiver that a later command of
  /// the same test talks to) until the home goes. Const: what runs in a home is not its value.
  void keep(platform::ProcessGroup group) const;

 private:
  std::filesystem::path path_;
  // Failures in flight when the home was made: more when it goes means its test is failing.
  int failures_when_made_;
  mutable std::vector<platform::ProcessGroup> left_running_;
  // The start of the message for a folder that stays, made with the home, with room for its end:
  // written without asking for memory when there is none left.
  std::string unremoved_note_;
  // Its place among what an abrupt end of the program removes (see platform/abrupt_end.hpp).
  std::uint64_t abrupt_end_id_ = 0;

  void remove_or_keep() const;
  void remove_without_memory() noexcept;
};

/// Makes a home with its settings file, or gives the error that prevented it.
Result<IsolatedHome, Error> try_make_isolated_home();
/// Makes a home with its settings file, or fails the test at `where`.
IsolatedHome make_isolated_home(std::source_location where = std::source_location::current());

/// The five variables that point a child at `home` and at the tool `tool`.
Environment home_environment(const std::filesystem::path& home, const std::filesystem::path& tool);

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
  /// Gives the child `bytes` on its standard input instead of an empty one.
  ZibCommand& input(std::string bytes);
  /// A time limit of the child's own; the shorter of it and GOLDEN_ZIB_TIMEOUT applies.
  ZibCommand& time_limit(std::chrono::nanoseconds limit);
  /// Runs the child to its end: its exit and the end of both its outputs. Gives the error that
  /// kept it from being started or waited for. With GOLDEN_ZIB_TIMEOUT, a child that has not
  /// ended within that time is stopped together with every process it started, the output that
  /// arrived is written to standard error (the test's captured output), and the error says that
  /// the command ran out of time. The child runs in a group of its own (a POSIX process group, a
  /// Windows job); what is left of that group is stopped when the command's home goes, or at the
  /// end of the run for a command made without a home.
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
  std::optional<std::chrono::nanoseconds> own_limit_;
};

/// Shows every child that a command run on the calling thread starts, just before it starts, while
/// it lives (the innermost one when several do): how the benchmarks learn what the cases run.
class ScopedRunObserver {
 public:
  explicit ScopedRunObserver(std::function<void(const platform::ChildSpec&)> seen);
  ScopedRunObserver(const ScopedRunObserver&) = delete;
  ScopedRunObserver& operator=(const ScopedRunObserver&) = delete;
  ~ScopedRunObserver();

 private:
  friend class ZibCommand;
  std::function<void(const platform::ChildSpec&)> seen_;
  ScopedRunObserver* previous_;
};

/// The tool (zib_binary, read once) with the home environment of `home`, made for `home`.
ZibCommand zib_command(const IsolatedHome& home);

/// `bash -c "echo 'MESSAGE' | TOOL deliver RECEIVER SENDER"` with the home environment of `home`,
/// made for `home`, where TOOL is always the default tool.
ZibCommand delivery_shell(const IsolatedHome& home, std::string_view message,
                          std::string_view receiver, std::string_view sender);

/// Trimmed signed 32-bit decimal: optional sign, then digits only.
Result<std::int32_t, NumberError> parse_exit_code(std::string_view text);

/// The exit code in `<golden name>.exitcode`, or a failure of the test at `where`.
std::int32_t expected_exit_code(std::string_view golden_name,
                                std::source_location where = std::source_location::current());
/// The bytes of `<golden name>.stdout`, or a failure of the test at `where`.
std::string expected_stdout(std::string_view golden_name,
                            std::source_location where = std::source_location::current());

/// With GOLDEN_BLESS=1, writes `code` (signed decimal and a line feed) into
/// `<golden name>.exitcode`, so that the comparison that follows holds; fails the test at `where`
/// with the system's error when the file cannot be written. Does nothing otherwise.
void bless_exit_code(std::string_view golden_name, std::int32_t code,
                     std::source_location where = std::source_location::current());
/// The same for the exact bytes of `<golden name>.stdout`.
void bless_stdout(std::string_view golden_name, std::string_view bytes,
                  std::source_location where = std::source_location::current());

/// With GOLDEN_BLESS=1, the message that names the first golden file (a `.exitcode` or `.stdout`
/// entry of the golden folder) that blessing may not replace, since it is not a regular file: a
/// link, a device, a FIFO, a socket, a folder. None otherwise, and none without blessing.
std::optional<std::string> unblessable_golden_file();

/// Blesses the run's exit code into `<golden name>.exitcode` (see bless_exit_code), then fails
/// the test at `where` with "exit code mismatch for <golden name>" when it differs from the one
/// there.
void check_exit_code(std::string_view golden_name, const CapturedRun& run,
                     std::source_location where = std::source_location::current());
/// Blesses the run's standard output into `<golden name>.stdout`, then fails the test at `where`
/// when it differs from those bytes, both shown as byte lists; with a transcript, a line diff of
/// the golden bytes against the run's follows its blocks.
void check_stdout(std::string_view golden_name, const CapturedRun& run,
                  std::source_location where = std::source_location::current());

}  // namespace gz::golden
