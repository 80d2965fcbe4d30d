// The golden suite's fixture: paths, homes, the tool's runs and the golden files.
#include "tests/golden_fixture.hpp"
#include "platform/standard_stream.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/decimal_number.hpp"
#include "common/json_escape.hpp"
#include "common/line_diff.hpp"
#include "common/output_cut.hpp"
#include "common/quoting.hpp"
#include "common/utf8.hpp"
#include "platform/abrupt_end.hpp"
#include "platform/child_ending.hpp"
#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/file_removal.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "runner/execution/seconds_text.hpp"
#include "runner/vocabulary/failure.hpp"
#include "suite_root.hpp"
#include "tests/golden_bless.hpp"
#include "tests/run_transcript.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// The text in front of an error's detailed form when a fixture step gives an error.
constexpr std::string_view kUnexpectedError = "unexpected error result";

// Shared by both readers of golden files, so that a missing `.exitcode` and a missing `.stdout`
// are reported in the same form.
std::string read_failure_text(const std::filesystem::path& path, const Error& error) {
  return "Failed to read " + platform::path_text(path) + ": " + describe(error) + " (os error " +
         std::to_string(error.code.value()) + ")";
}

std::string unexpected(const Error& error) {
  return std::string(kUnexpectedError) + ": " + detailed(error);
}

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

// Writes only when the blessing setting is readable and on; in every other case it returns without
// touching the file. `where` is passed along so that a failure points at the calling test.
void bless(const std::filesystem::path& path, std::string_view content, GoldenForm form,
           std::source_location where) {
  const auto on = blessing();
  if (!on || !*on) return;
  if (auto blessed = bless_file(path, content, form); !blessed) {
    fail("failed to bless " + platform::path_text(path) + ": " + detailed(blessed.error()), where);
  }
}

// The line diff of a golden file's bytes against a run's standard output, over at most as many
// bytes of each as a transcript block shows.
std::string stdout_diff(std::string_view golden_name, std::string_view expected,
                        std::string_view actual) {
  const std::string file = std::string(golden_name) + ".stdout";
  std::string text = "==== stdout against " + file + "\n";
  const bool cut =
      expected.size() > kTranscriptOutputLimit || actual.size() > kTranscriptOutputLimit;
  // `substr` clamps its count, so output shorter than the limit is compared whole. The note below
  // is added if either side was cut.
  text +=
      unified_diff(expected.substr(0, kTranscriptOutputLimit),
                   actual.substr(0, kTranscriptOutputLimit), "expected: " + file, "actual: stdout");
  if (cut) {
    text += "(the diff compares the first " + std::to_string(kTranscriptOutputLimit) +
            " bytes of each)\n";
  }
  return text;
}

// The extension is appended as text instead of being set on the path, so a name with a dot keeps
// all its parts: "a.b" with ".stdout" gives "a.b.stdout".
std::filesystem::path golden_file(std::string_view golden_name, std::string_view extension) {
  return golden_dir() / (std::string(golden_name) + std::string(extension));
}

// The calling thread's innermost ScopedRunObserver, which lives in one of its frames. A plain
// pointer, as every thread-local must be: trivially destructible.
thread_local ScopedRunObserver* t_run_observer = nullptr;
// Checks the pointer itself, not the observer it points to; storing an owning type here would stop
// the build.
static_assert(std::is_trivially_destructible_v<decltype(t_run_observer)>);

}  // namespace

// Installs itself and remembers the observer it displaced, so scopes can nest and only the
// innermost is called. Scopes must end in reverse order on the thread that opened them, as local
// variables do.
ScopedRunObserver::ScopedRunObserver(std::function<void(const platform::ChildSpec&)> seen)
    : seen_(std::move(seen)), previous_(std::exchange(t_run_observer, this)) {}

ScopedRunObserver::~ScopedRunObserver() {
  t_run_observer = previous_;
}

std::filesystem::path suite_root() {
  return platform::path_from_text(generated::kSuiteRoot);
}

std::filesystem::path golden_dir() {
  return suite_root() / "tests/golden/zib";
}

std::filesystem::path default_zib_binary() {
  if (auto tool = golden_zib()) return std::move(*tool);
  auto path = suite_root() / "target" / "debug" / "zib";
  path += platform::executable_suffix();
  return path;
}

// The ZIB_BINARY variable replaces the default build for commands made by `zib_command`. The
// settings file and `delivery_shell` use the default path regardless.
std::filesystem::path zib_binary() {
  if (const auto value = platform::env_text("ZIB_BINARY")) return platform::path_from_text(*value);
  return default_zib_binary();
}

std::string slash_text(const std::filesystem::path& path) {
  std::string text = platform::path_text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// The path is escaped once and used twice. For "/t/zib" the result holds ZIB as "/t/zib" and LIVE
// as "/t/zib live".
std::string settings_json(std::string_view tool) {
  const std::string p = escape_json(tool, JsonEscapes::Numeric);
  return R"({"env":{"ZIB":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

namespace {

// What the end of the message for a home that stays needs at most, written without new memory.
constexpr std::string_view kNoMemoryEnd = "no memory left to name the reason\n";

}  // namespace

IsolatedHome::IsolatedHome(std::filesystem::path path)
    : path_(std::move(path)), failures_when_made_(std::uncaught_exceptions()) {
  // Made before anything can fail, so that the folder goes whatever fails next.
  try {
    unremoved_note_ = "could not remove home folder " +
                      platform::path_text(std::filesystem::path(path_).make_preferred()) + ": ";
    unremoved_note_.reserve(unremoved_note_.size() + kNoMemoryEnd.size());
    abrupt_end_id_ = platform::remove_at_abrupt_end(path_);
  } catch (const std::bad_alloc&) {
    // Without memory now: the folder still goes, only its message or its abrupt end's removal
    // may be missing.
  }
}

IsolatedHome::~IsolatedHome() {
  // Before the folder goes: nothing that the test started may outlive it, nor hold files in it.
  for (platform::ProcessGroup& group : left_running_) group.stop();
  if (path_.empty()) return;
  try {
    remove_or_keep();
  } catch (const std::bad_alloc&) {
    remove_without_memory();
  }
  platform::forget_abrupt_end_removal(abrupt_end_id_);
}

void IsolatedHome::remove_or_keep() const {
  const auto keep = keep_home();
  const bool failing = std::uncaught_exceptions() > failures_when_made_;
  if (keep && (*keep == KeepHome::Always || (*keep == KeepHome::Failed && failing))) {
    const std::string line =
        "kept home folder: " + platform::path_text(std::filesystem::path(path_).make_preferred()) +
        "\n";
    // A test that an ending signal cuts off reports nothing: its kept home is named on the
    // process's standard error instead of its captured output.
    if (platform::ending_signal_arrived()) {
      (void)platform::write_standard(platform::StandardStream::Error, line);
    } else {
      std::cerr << line;
    }
    return;
  }
  // Straight to the process's standard error: a folder left in the temporary folder concerns
  // whoever runs the suite, whether or not the test's own output is shown.
  if (auto removed = platform::remove_tree(path_); !removed) {
    (void)platform::write_standard(platform::StandardStream::Error,
                                   unremoved_note_ + detailed(removed.error()) + "\n");
  }
}

// The removal asks for memory only to word a failure; the message's words were made with the home.
void IsolatedHome::remove_without_memory() noexcept {
  try {
    if (platform::remove_tree(path_)) return;
  } catch (const std::bad_alloc&) {
  }
  if (unremoved_note_.empty()) {  // no memory for it even when the home was made
    (void)platform::write_standard(platform::StandardStream::Error,
                                   "could not remove a home folder: no memory left\n");
    return;
  }
  if (unremoved_note_.capacity() - unremoved_note_.size() < kNoMemoryEnd.size()) {
    (void)platform::write_standard(platform::StandardStream::Error, unremoved_note_);
    (void)platform::write_standard(platform::StandardStream::Error, kNoMemoryEnd);
    return;
  }
  unremoved_note_ += kNoMemoryEnd;  // within the room reserved for it
  (void)platform::write_standard(platform::StandardStream::Error, unremoved_note_);
}

// Takes ownership of processes that a run left behind; the destructor stops them before it removes
// the folder. Empty groups are not stored.
void IsolatedHome::keep(platform::ProcessGroup group) const {
  if (!group.empty()) left_running_.push_back(std::move(group));
}

Result<IsolatedHome, Error> try_make_isolated_home() {
  // Whether the folder exists shows when the home is created in it, with the home's path.
  std::error_code ec;
  std::filesystem::path base = platform::temporary_folder();
  if (!base.is_absolute()) {
    base = std::filesystem::current_path(ec) / base;
    if (ec) return Err{Error{ec, {}, platform::path_text(base)}};
  }

  auto created = [&]() -> Result<IsolatedHome, Error> {
    // An abrupt end of the program finds the folder either not made yet or kept for removal.
    const platform::MakingRemovable making;
    auto folder = platform::create_private_directory_in(base, ".tmp");
    if (!folder) return Err{folder.error()};
    return IsolatedHome(*folder);
  }();
  if (!created) return Err{created.error()};
  IsolatedHome isolated(std::move(*created));  // from here on the folder goes whatever fails next

  const auto claude = isolated.path() / ".claude";
  if (auto made = platform::create_folders(claude); !made) return Err{made.error()};

  const auto settings = claude / "settings.json";
  const std::string content = settings_json(slash_text(default_zib_binary()));
  if (auto written = platform::write_file(settings, content); !written) {
    return Err{written.error()};
  }
  return isolated;
}

IsolatedHome make_isolated_home(std::source_location where) {
  auto home = try_make_isolated_home();
  if (!home) fail(unexpected(home.error()), where);
  // Taking the value relies on `fail` not returning, as do the other helpers here that call it.
  return std::move(home).value();
}

Environment home_environment(const std::filesystem::path& home, const std::filesystem::path& tool) {
  const std::string tool_text = slash_text(tool);
  return {
      {"HOME", platform::path_bytes(home)},
      {"USERPROFILE", platform::path_bytes(home)},
      {"QMR_HOME", platform::path_bytes(home / ".qmr")},
      {"ZIB", tool_text},
      {"LIVE", tool_text + " live"},
  };
}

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

// Appends without looking for an earlier entry of the same name, so order and repeats are kept.
ZibCommand& ZibCommand::env(std::string name, std::string value) {
  env_.emplace_back(std::move(name), std::move(value));
  return *this;
}

ZibCommand& ZibCommand::env_remove(std::string name) {
  env_removed_.push_back(std::move(name));
  return *this;
}

ZibCommand& ZibCommand::input(std::string bytes) {
  input_ = std::move(bytes);
  return *this;
}

ZibCommand& ZibCommand::time_limit(std::chrono::nanoseconds limit) {
  own_limit_ = limit;
  return *this;
}

// The form used in messages; `shell_text` quotes the same words for a shell instead.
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
  // Recording comes before the result is moved from, and covers failed runs as well as finished
  // ones.
  if (transcript_recording()) record(result);
  // Callers get only the error; the kind of failure and the partial output stay behind in the
  // transcript and on standard error.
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
  if (!limit) {
    return Err{
        platform::ChildError{platform::ChildFailure::NotStarted,
                             platform::error_of_kind(std::errc::invalid_argument, limit.error()),
                             {},
                             {}}};
  }
  platform::ChildSpec spec{platform::path_bytes(program_), args_, env_};
  spec.contained = true;
  spec.env_removed = env_removed_;
  spec.input = input_;
  if (t_run_observer != nullptr) t_run_observer->seen_(spec);
  std::optional<std::chrono::nanoseconds> chosen = *limit;
  const bool own = own_limit_ && (!chosen || *own_limit_ < *chosen);
  if (own) chosen = own_limit_;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (chosen) deadline = std::chrono::steady_clock::now() + *chosen;
  auto run = platform::run_child(spec, deadline);
  if (!run) {
    platform::ChildError& failure = run.error();
    if (failure.kind != platform::ChildFailure::TimedOut) return Err{std::move(failure)};
    const std::string what = "`" + text() + "` ran out of time after " + seconds_exact(*chosen) +
                             " s (" + (own ? std::string("%timeout") : kTimeoutVariable) +
                             ") and was stopped with every process it started";
    std::cerr << what << "\n--- its standard output so far ---\n"
              << output_so_far(failure.out) << "--- its standard error so far ---\n"
              << output_so_far(failure.err);
    failure.error = platform::error_of_kind(std::errc::timed_out, what);
    return Err{std::move(failure)};
  }
  // What the child left running stays until its home goes; without a home, it goes now.
  if (home_ != nullptr) home_->keep(std::move(run->group));
  return CapturedRun{run->exit_code, run->signal, std::move(run->out), std::move(run->err)};
}

CapturedRun ZibCommand::run_or_fail(std::string_view what, std::source_location where) const {
  auto captured = run();
  if (!captured) fail(std::string(what) + ": " + detailed(captured.error()), where);
  return std::move(captured).value();
}

// The caller adds the arguments. `home` must outlive every run of the command, because
// `run_to_end` hands leftover processes to it.
ZibCommand zib_command(const IsolatedHome& home) {
  const auto tool = zib_binary();
  ZibCommand command(tool, home);
  for (auto& [name, value] : home_environment(home.path(), tool)) command.env(name, value);
  return command;
}

// Accepts surrounding white space and one optional sign. "-5\n" is trimmed to "-5", loses its sign
// and gives -5, while a lone "+" is an invalid digit, not empty.
Result<std::int32_t, NumberError> parse_exit_code(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return Err{NumberError::Empty};
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  // One sign only: the digits must follow at once.
  if (text.empty() || text.front() == '+') return Err{NumberError::InvalidDigit};
  // The negative side reaches one further, as a 32-bit integer does: "-2147483648" is accepted,
  // "2147483648" is too large and "-2147483649" is too small.
  const std::uint64_t magnitude_limit = negative ? 2147483648U : 2147483647U;
  const auto magnitude = parse_decimal(text, magnitude_limit);
  if (!magnitude) {
    if (magnitude.error() == NumberError::InvalidDigit) return Err{NumberError::InvalidDigit};
    return Err{negative ? NumberError::TooSmall : NumberError::TooLarge};
  }
  // The sign is applied in 64 bits, because 2147483648 does not fit in 32 bits before it is
  // negated.
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Runs a pipeline in bash, so zib receives the message with the line feed that `echo` adds. The
// tool's path uses forward slashes and is quoted, which keeps a path with spaces one word.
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

// Each step has its own failure text: an unreadable file, bytes that are not UTF-8, then text that
// is not an exit code.
std::int32_t expected_exit_code(std::string_view golden_name, std::source_location where) {
  const auto path = golden_file(golden_name, ".exitcode");
  const auto bytes = platform::read_file(path);
  if (!bytes) fail(read_failure_text(path, bytes.error()), where);
  if (!is_valid_utf8(*bytes)) {
    fail("Failed to read " + platform::path_text(path) + ": stream did not contain valid UTF-8",
         where);
  }
  const auto code = parse_exit_code(*bytes);
  if (!code) {
    fail(std::string(kUnexpectedError) +
             ": invalid exit code: " + std::string(number_error_text(code.error())),
         where);
  }
  return *code;
}

// The bytes are returned without trimming or decoding, so a missing final line feed counts as a
// difference.
std::string expected_stdout(std::string_view golden_name, std::source_location where) {
  const auto path = golden_file(golden_name, ".stdout");
  auto bytes = platform::read_file(path);
  if (!bytes) fail(read_failure_text(path, bytes.error()), where);
  return std::move(bytes).value();
}

// Code 2 is stored as "2\n"; `parse_exit_code` trims the line feed when the file is read back.
void bless_exit_code(std::string_view golden_name, std::int32_t code, std::source_location where) {
  bless(golden_file(golden_name, ".exitcode"), std::to_string(code) + "\n", GoldenForm::Number,
        where);
}

void bless_stdout(std::string_view golden_name, std::string_view bytes,
                  std::source_location where) {
  bless(golden_file(golden_name, ".stdout"), bytes, GoldenForm::Bytes, where);
}

std::optional<std::string> unblessable_golden_file() {
  const auto on = blessing();
  if (!on || !*on) return std::nullopt;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator entry(golden_dir(), ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const std::filesystem::path& path = entry->path();
    if (path.extension() == ".exitcode" || path.extension() == ".stdout") files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    if (auto refused = platform::refuse_all_but_file(path); !refused) {
      return std::string(kBlessVariable) + "=1 cannot bless " + platform::path_text(path) + ": " +
             detailed(refused.error());
    }
  }
  return std::nullopt;
}

void check_exit_code(std::string_view golden_name, const CapturedRun& run,
                     std::source_location where) {
  // Blessing comes first, so a missing or outdated golden file is written before the next line
  // reads it, and the comparison then matches.
  bless_exit_code(golden_name, run.exit_code, where);
  check_eq(run.exit_code, expected_exit_code(golden_name, where),
           "exit code mismatch for " + std::string(golden_name), where);
}

void check_stdout(std::string_view golden_name, const CapturedRun& run,
                  std::source_location where) {
  bless_stdout(golden_name, run.stdout_bytes, where);
  const std::string expected = expected_stdout(golden_name, where);
  // The diff is made only for a mismatch while a transcript is recorded, and is added before the
  // check below reports the difference.
  if (run.stdout_bytes != expected && transcript_recording()) {
    add_transcript_note(stdout_diff(golden_name, expected, run.stdout_bytes));
  }
  check_eq_bytes(run.stdout_bytes, expected, {}, where);
}

}  // namespace gz::golden
