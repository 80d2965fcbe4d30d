// The golden suite of the zib tool: the fixture, the nine cases and their table.
#include "tests/golden_zib.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "common/utf8.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/thread.hpp"
#include "runner/execution/failure.hpp"
#include "runner/options/decimal_number.hpp"
#include "suite_root.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_positions.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// The text in front of an error's detailed form when a fixture step gives an error.
constexpr std::string_view kUnexpectedError = "unexpected error result";

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMaxHomeAttempts = 65536;

// A fast generator for folder names; unpredictability comes from the reseed, not from it.
class NameGenerator {
 public:
  NameGenerator() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    state_ = static_cast<std::uint64_t>(now) ^ (platform::current_thread_id() << 32U) ^
             reinterpret_cast<std::uintptr_t>(this);
  }
  void reseed() {
    if (const auto seed = platform::os_random_u64()) state_ = *seed;
  }
  // splitmix64
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  std::string folder_name() {
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) {
      // Rejection keeps every character equally likely.
      std::uint64_t value = 0;
      do {
        value = next() >> 58U;  // 0..63
      } while (value >= kNameCharacters.size());
      name += kNameCharacters[value];
    }
    return name;
  }

 private:
  std::uint64_t state_;
};

std::string json_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    } else {
      out += c;
    }
  }
  return out;
}

// POSIX shell single quotes; an embedded quote becomes '\''.
std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

bool contains(std::string_view text, std::string_view marker) {
  return text.find(marker) != std::string_view::npos;
}

// Code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point that starts at `at` and gives its length. A byte that starts no
// well-formed sequence reads as U+FFFD of length 1, so that no read goes past the text.
char32_t code_point_at(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
  };
  const char32_t lead = b(at);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (!is_valid_utf8(s.substr(at, length)) || at + length > s.size()) {
    length = 1;
    return 0xFFFD;
  }
  if (lead < 0xE0) {
    length = 2;
    return ((lead & 0x1FU) << 6U) | (b(at + 1) & 0x3FU);
  }
  if (lead < 0xF0) {
    length = 3;
    return ((lead & 0x0FU) << 12U) | ((b(at + 1) & 0x3FU) << 6U) | (b(at + 2) & 0x3FU);
  }
  length = 4;
  return ((lead & 0x07U) << 18U) | ((b(at + 1) & 0x3FU) << 12U) | ((b(at + 2) & 0x3FU) << 6U) |
         (b(at + 3) & 0x3FU);
}

// Trims White_Space from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_text = false;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    if (!is_white_space(code_point_at(text, at, length))) {
      if (!seen_text) begin = at;
      seen_text = true;
      end = at + length;
    }
  }
  return seen_text ? text.substr(begin, end - begin) : std::string_view{};
}

std::string read_failure_text(const std::filesystem::path& path, const Error& error) {
  return "Failed to read " + platform::path_text(path) + ": " + describe(error) + " (os error " +
         std::to_string(error.code.value()) + ")";
}

std::string unexpected(const Error& error) {
  return std::string(kUnexpectedError) + ": " + detailed(error);
}

// The processes that runs in a live home left behind, by the home's path: they go when it goes.
class HomeProcesses {
 public:
  void open(const std::string& home) {
    const std::lock_guard<std::mutex> hold(lock_);
    by_home_.try_emplace(home);
  }
  // Takes the process when `home` is a live home's; leaves it with the caller otherwise.
  bool keep(const std::string& home, platform::Process& process) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = by_home_.find(home);
    if (found == by_home_.end()) return false;
    found->second.push_back(std::move(process));
    return true;
  }
  std::vector<platform::Process> close(const std::string& home) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto node = by_home_.extract(home);
    return node.empty() ? std::vector<platform::Process>{} : std::move(node.mapped());
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::vector<platform::Process>> by_home_;
};

HomeProcesses& home_processes() {
  static HomeProcesses instance;
  return instance;
}

// Reads one output pipe of a child on a thread of its own, to its end. What has arrived can be
// looked at before the end, and a reader whose pipe a stray process holds open can be left
// behind: it owns its pipe and buffer and finishes on its own.
class PipeReader {
 public:
  explicit PipeReader(platform::OwnedHandle pipe) : shared_(std::make_shared<Shared>()) {
    shared_->pipe = std::move(pipe);
    thread_ = std::thread([shared = shared_] { shared->read(); });
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    if (thread_.joinable()) thread_.detach();
  }

  // Whether the end of the pipe came before `deadline`.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    return shared_->ended.wait_until(hold, deadline, [&] { return shared_->done; });
  }
  // The bytes once the end has come; a reading that ended in an error counts as empty.
  std::string finish() {
    thread_.join();
    return std::move(shared_->bytes);
  }
  std::string so_far() {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->bytes;
  }

 private:
  struct Shared {
    std::mutex lock;
    std::condition_variable ended;
    platform::OwnedHandle pipe;
    std::string bytes;
    bool done = false;

    void read() {
      char buffer[65536];
      for (;;) {
        const auto n = platform::read_some(pipe, buffer, sizeof buffer);
        const std::lock_guard<std::mutex> hold(lock);
        if (!n) bytes.clear();
        if (!n || *n == 0) {
          done = true;
          pipe.close();
          ended.notify_all();
          return;
        }
        bytes.append(buffer, *n);
      }
    }
  };

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// How long the readers get to reach the end of their pipes once a child ran out of time and its
// group was stopped: long enough for the system to close the pipes of the killed processes.
constexpr std::chrono::seconds kReadersAfterStop{2};

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\"") != std::string_view::npos;
}

std::string with_line_end(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

}  // namespace

std::filesystem::path suite_root() {
  return platform::path_from_text(generated::kSuiteRoot);
}

std::filesystem::path golden_dir() {
  return suite_root() / "tests/golden/zib";
}

std::filesystem::path default_zib_binary() {
  auto path = suite_root() / "target" / "debug" / "zib";
  path += platform::executable_suffix();
  return path;
}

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

std::string settings_json(std::string_view tool) {
  const std::string p = json_escaped(tool);
  return R"({"env":{"ZIB":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

IsolatedHome::IsolatedHome(std::filesystem::path path)
    : path_(std::move(path)), failures_when_made_(std::uncaught_exceptions()) {
  home_processes().open(platform::path_text(path_));
}

IsolatedHome::~IsolatedHome() {
  if (path_.empty()) return;
  {
    // Nothing that the test started may outlive it, nor hold files in its home.
    const std::vector<platform::Process> left = home_processes().close(platform::path_text(path_));
  }
  const auto keep = keep_home();
  const bool failing = std::uncaught_exceptions() > failures_when_made_;
  if (keep && (*keep == KeepHome::Always || (*keep == KeepHome::Failed && failing))) {
    std::cerr << "kept home folder: "
              << platform::path_text(std::filesystem::path(path_).make_preferred()) << '\n';
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Result<IsolatedHome, Error> try_make_isolated_home() {
  // Whether the folder exists shows when the home is created in it, with the home's path.
  std::error_code ec;
  std::filesystem::path base = platform::temporary_folder();
  if (!base.is_absolute()) {
    base = std::filesystem::current_path(ec) / base;
    if (ec) return Err{Error{ec, {}, platform::path_text(base)}};
  }

  // Trivially destructible, as every thread-local must be: with emulated thread-local storage
  // (mingw-w64) a destructor can run on freed storage when the thread ends.
  thread_local NameGenerator names;
  static_assert(std::is_trivially_destructible_v<NameGenerator>);
  std::filesystem::path home;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kMaxHomeAttempts) {
      return Err{platform::error_of_kind(std::errc::file_exists, "too many temporary files exist",
                                         platform::path_text(base))};
    }
    if (attempt == 3) names.reseed();
    home = base / names.folder_name();
    ec = platform::create_private_directory(home);
    if (!ec) break;
    if (ec != std::errc::file_exists) return Err{Error{ec, {}, platform::path_text(home)}};
  }
  IsolatedHome isolated(home);  // from here on the folder goes whatever fails next

  const auto claude = home / ".claude";
  if (auto made = platform::create_folders(claude); !made) return Err{made.error()};

  const auto settings = claude / "settings.json";
  const std::string content = settings_json(slash_text(default_zib_binary()));
  if (auto written = platform::write_file(settings, content); !written) {
    return Err{written.error()};
  }
  return isolated;
}

IsolatedHome make_isolated_home() {
  auto home = try_make_isolated_home();
  if (!home) fail(unexpected(home.error()));
  return std::move(home).value();
}

Environment home_environment(const std::filesystem::path& home, const std::filesystem::path& tool) {
  const std::string tool_text = slash_text(tool);
  return {
      {"HOME", platform::path_text(home)},
      {"USERPROFILE", platform::path_text(home)},
      {"QMR_HOME", platform::path_text(home / ".qmr")},
      {"ZIB", tool_text},
      {"LIVE", tool_text + " live"},
  };
}

std::string CapturedRun::stderr_text() const {
  return decode_lossy(stderr_bytes);
}

ZibCommand& ZibCommand::arg(std::string argument) {
  args_.push_back(std::move(argument));
  return *this;
}

ZibCommand& ZibCommand::env(std::string name, std::string value) {
  env_.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string ZibCommand::text() const {
  std::string text = platform::path_text(program_);
  for (const std::string& argument : args_) {
    text += ' ';
    if (!needs_quotes(argument)) {
      text += argument;
      continue;
    }
    text += '"';
    for (const char c : argument) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

Result<CapturedRun, Error> ZibCommand::run() const {
  const auto limit = zib_timeout();
  if (!limit) {
    return Err{platform::error_of_kind(std::errc::invalid_argument, limit.error())};
  }
  platform::ChildSpec spec{platform::path_text(program_), args_, env_};
  spec.contained = true;
  auto child = platform::spawn(spec);
  if (!child) return Err{child.error()};

  PipeReader out(std::move(child->output));
  PipeReader err(std::move(child->error));
  child->input.close();  // end of input at once

  // A failed wait leaves the readers behind; the group's stop, as the child goes, ends them.
  std::int32_t exit_code = 0;
  if (!*limit) {
    const auto status = child->process.wait();
    if (!status) return Err{status.error()};
    exit_code = *status;
  } else {
    const auto deadline = std::chrono::steady_clock::now() + **limit;
    const auto status = child->process.wait_until(deadline);
    if (!status) return Err{status.error()};
    const bool ended = status->has_value() && out.wait_until(deadline) && err.wait_until(deadline);
    if (!ended) {
      child->process.stop_all();
      // Pipes that a process outside the group holds stay open: their readers are left behind.
      const auto grace = std::chrono::steady_clock::now() + kReadersAfterStop;
      const bool out_ended = out.wait_until(grace);
      const bool err_ended = err.wait_until(grace);
      const std::string what = "`" + text() + "` ran out of time after " + seconds_text(**limit) +
                               " s (" + kTimeoutVariable +
                               ") and was stopped with every process it started";
      std::cerr << what << "\n--- its standard output so far ---\n"
                << with_line_end(out_ended ? out.finish() : out.so_far())
                << "--- its standard error so far ---\n"
                << with_line_end(err_ended ? err.finish() : err.so_far());
      return Err{platform::error_of_kind(std::errc::timed_out, what)};
    }
    exit_code = **status;
  }
  CapturedRun captured{exit_code, out.finish(), err.finish()};

  // What the child left behind stays until its home goes; without a home, it goes now.
  const std::string* home = nullptr;
  for (const auto& [name, value] : env_) {
    if (name == "HOME") home = &value;
  }
  if (home == nullptr || !home_processes().keep(*home, child->process)) child->process.stop_all();
  return captured;
}

ZibCommand zib_command(const std::filesystem::path& home) {
  const auto tool = zib_binary();
  ZibCommand command(tool);
  for (auto& [name, value] : home_environment(home, tool)) command.env(name, value);
  return command;
}

std::string_view describe(ParseIntError error) {
  switch (error) {
    case ParseIntError::Empty:
      return number_error_text(NumberError::Empty);
    case ParseIntError::InvalidDigit:
      return number_error_text(NumberError::InvalidDigit);
    case ParseIntError::TooLarge:
      return number_error_text(NumberError::TooLarge);
    case ParseIntError::TooSmall:
      return "number too small to fit in target type";
  }
  return "unknown parse error";
}

Result<std::int32_t, ParseIntError> parse_exit_code(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return Err{ParseIntError::Empty};
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  // One sign only: the digits must follow at once.
  if (text.empty() || text.front() == '+') return Err{ParseIntError::InvalidDigit};
  const std::uint64_t magnitude_limit = negative ? 2147483648U : 2147483647U;
  const auto magnitude = parse_decimal(text, magnitude_limit);
  if (!magnitude) {
    if (magnitude.error() == NumberError::InvalidDigit) return Err{ParseIntError::InvalidDigit};
    return Err{negative ? ParseIntError::TooSmall : ParseIntError::TooLarge};
  }
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t expected_exit_code(std::string_view golden_name) {
  auto path = golden_dir() / (std::string(golden_name) + ".exitcode");
  const auto bytes = platform::read_file(path);
  if (!bytes) fail(read_failure_text(path, bytes.error()));
  if (!is_valid_utf8(*bytes)) {
    fail("Failed to read " + platform::path_text(path) + ": stream did not contain valid UTF-8");
  }
  const auto code = parse_exit_code(*bytes);
  if (!code) {
    fail(std::string(kUnexpectedError) +
         ": invalid exit code: " + std::string(describe(code.error())));
  }
  return *code;
}

std::string expected_stdout(std::string_view golden_name) {
  auto path = golden_dir() / (std::string(golden_name) + ".stdout");
  auto bytes = platform::read_file(path);
  if (!bytes) fail(read_failure_text(path, bytes.error()));
  return std::move(bytes).value();
}

namespace {

void bless(const std::filesystem::path& path, std::string_view content, GoldenForm form) {
  const auto on = blessing();
  if (!on || !*on) return;
  if (auto blessed = bless_file(path, content, form); !blessed) {
    fail("failed to bless " + platform::path_text(path) + ": " + detailed(blessed.error()));
  }
}

}  // namespace

void bless_exit_code(std::string_view golden_name, std::int32_t code) {
  bless(golden_dir() / (std::string(golden_name) + ".exitcode"), std::to_string(code) + "\n",
        GoldenForm::Number);
}

void bless_stdout(std::string_view golden_name, std::string_view bytes) {
  bless(golden_dir() / (std::string(golden_name) + ".stdout"), bytes, GoldenForm::Bytes);
}

namespace {

// The shell command of a delivery case: `bash -c script`, pointed at the default tool.
ZibCommand delivery_shell(const std::filesystem::path& home, std::string_view message,
                          std::string_view receiver, std::string_view sender) {
  const auto tool = default_zib_binary();
  const std::string script = "echo '" + std::string(message) + "' | " +
                             shell_quoted(slash_text(tool)) + " deliver " + std::string(receiver) +
                             " " + std::string(sender);
  ZibCommand command("bash");
  command.arg("-c").arg(script);
  for (auto& [name, value] : home_environment(home, tool)) command.env(name, value);
  return command;
}

// ---- The nine cases. Each name's line and column are read from this file by the build. ----

void golden_list_empty() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("list").run();
  if (!run) fail("failed to run zib.sh list: " + detailed(run.error()));
  bless_exit_code("list_empty", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("list_empty"), "exit code mismatch for list_empty");
  bless_stdout("list_empty", run->stdout_bytes);
  check_eq_bytes(run->stdout_bytes, expected_stdout("list_empty"));
  const std::string err = run->stderr_text();
  if (!contains(err, "No zibs.")) fail("list_empty stderr should contain 'No zibs.', got: " + err);
}

void golden_unknown_cmd() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("foobar").run();
  if (!run) fail("failed to run zib.sh foobar: " + detailed(run.error()));
  bless_exit_code("unknown_cmd", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("unknown_cmd"), "exit code mismatch for unknown_cmd");
  const std::string err = run->stderr_text();
  if (!contains(err, "foobar")) fail("unknown_cmd stderr should mention 'foobar', got: " + err);
  if (!contains(err, "Usage:")) fail("unknown_cmd stderr should contain 'Usage:', got: " + err);
}

void golden_stop_nonexistent() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("stop").arg("nosuchid").run();
  if (!run) fail("failed to run zib.sh stop nosuchid: " + detailed(run.error()));
  bless_exit_code("stop_nonexistent", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("stop_nonexistent"),
           "exit code mismatch for stop_nonexistent");
  const std::string err = run->stderr_text();
  if (!contains(err, "STOPPED:nosuchid")) {
    fail("stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: " + err);
  }
}

void golden_cleanup_session_empty() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("cleanup-session").run();
  if (!run) fail("failed to run zib.sh cleanup-session: " + detailed(run.error()));
  bless_exit_code("cleanup_session_empty", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("cleanup_session_empty"),
           "exit code mismatch for cleanup_session_empty");
}

void golden_session_resume_empty() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("session-resume").run();
  if (!run) fail("failed to run zib.sh session-resume: " + detailed(run.error()));
  bless_exit_code("session_resume_empty", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("session_resume_empty"),
           "exit code mismatch for session_resume_empty");
}

void golden_setup() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("setup").arg("testid").run();
  if (!run) fail("failed to run zib.sh setup testid: " + detailed(run.error()));
  bless_exit_code("setup", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("setup"), "exit code mismatch for setup");
  const std::string err = run->stderr_text();
  if (!contains(err, "READY:testid")) {
    fail("setup stderr should contain 'READY:testid', got: " + err);
  }
  std::error_code ignored;
  if (!std::filesystem::exists(home.path() / ".qmr/zibery/testid/ready", ignored)) {
    fail(R"(assertion failed: home.path().join(".qmr/zibery/testid/ready").exists())");
  }
}

void golden_deliver() {
  const IsolatedHome home = make_isolated_home();
  const auto setup = zib_command(home.path()).arg("setup").arg("recvr").run();
  if (!setup) fail("setup recvr failed: " + detailed(setup.error()));
  const auto run = delivery_shell(home.path(), "hello world", "recvr", "senderid").run();
  if (!run) fail("deliver failed: " + detailed(run.error()));
  bless_exit_code("deliver", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("deliver"), "exit code mismatch for deliver");
  const std::string err = run->stderr_text();
  if (!contains(err, "SENT:recvr")) fail("deliver stderr should contain 'SENT:recvr', got: " + err);
  (void)zib_command(home.path()).arg("stop").arg("recvr").run();
}

void golden_deliver_no_target() {
  const IsolatedHome home = make_isolated_home();
  const auto run = delivery_shell(home.path(), "msg", "nosuchid", "fromid").run();
  if (!run) fail("deliver_no_target failed: " + detailed(run.error()));
  bless_exit_code("deliver_no_target", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("deliver_no_target"),
           "exit code mismatch for deliver_no_target");
  const std::string err = run->stderr_text();
  if (!contains(err, "NO_PERCH:nosuchid")) {
    fail("deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: " + err);
  }
}

void golden_stop_all() {
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home.path()).arg("stop").arg("--all").run();
  if (!run) fail("failed to run zib.sh stop --all: " + detailed(run.error()));
  bless_exit_code("stop_all", run->exit_code);
  check_eq(run->exit_code, expected_exit_code("stop_all"), "exit code mismatch for stop_all");
}

// ---- The table. ----

consteval TestEntry golden_entry(std::string_view name, void (*function)()) {
  const TestPosition position = test_position(name);
  TestEntry entry;
  entry.name = name;
  entry.source_file = kTestSourceFile;
  entry.start_line = position.line;
  entry.start_column = position.column;
  entry.end_line = position.line;
  entry.end_column = position.column + static_cast<std::uint32_t>(name.size());
  entry.origin = TestOrigin::Integration;
  entry.function = function;
  return entry;
}

constexpr TestEntry kGoldenTests[] = {
    golden_entry("golden_cleanup_session_empty", golden_cleanup_session_empty),
    golden_entry("golden_deliver", golden_deliver),
    golden_entry("golden_deliver_no_target", golden_deliver_no_target),
    golden_entry("golden_list_empty", golden_list_empty),
    golden_entry("golden_session_resume_empty", golden_session_resume_empty),
    golden_entry("golden_setup", golden_setup),
    golden_entry("golden_stop_all", golden_stop_all),
    golden_entry("golden_stop_nonexistent", golden_stop_nonexistent),
    golden_entry("golden_unknown_cmd", golden_unknown_cmd),
};

}  // namespace

std::span<const TestEntry> golden_tests() {
  return kGoldenTests;
}

}  // namespace gz::golden
