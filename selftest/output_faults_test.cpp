// Faults around the real executables: a standard output that fails, a log file that cannot be
// made, a large table run with capture, and the homes that failing runs leave behind. Each test
// starts golden_zib or table_suite with a standard output of its own choosing, so this file is
// built for POSIX systems only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/string_pointers.hpp"
#include "selftest/fault_programs.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/suite_variables.hpp"

extern char** environ;

namespace gz {
namespace {

namespace fs = std::filesystem;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kIoErrorPrefix = "error: io error when listing tests: ";
constexpr std::string_view kListingMissing = "error: listing is not available in this build\n";
constexpr auto kNoHangLimit = std::chrono::seconds(120);

// Where the program's standard output goes.
enum class Output {
  Pipe,          // a pipe read to its end
  FullDevice,    // /dev/full: every write fails with ENOSPC
  ClosedPipe,    // a pipe whose read end is closed before the program starts
  ReaderLeaves,  // a pipe whose reader closes its end once it has read `leave_after`
};

struct Ending {
  bool timed_out = false;
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string out;
  std::string err;
  long peak_resident_kib = 0;  // the program's own peak resident size
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::pair<Fd, Fd> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {Fd(fds[0]), Fd(fds[1])};
}

// This process's environment without the suite's own variables, then `overrides`.
std::vector<std::string> environment_with(const Environment& overrides) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    const std::string name = text.substr(0, equals);
    if (selftest::is_suite_variable(name)) continue;
    merged[name] = equals == std::string::npos ? "" : text.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) merged[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
  return entries;
}

// Runs `program` to its end (killing it after kNoHangLimit) with standard input from /dev/null.
Ending run_program(const std::string& program, const std::vector<std::string>& args,
                   const Environment& env, Output output, std::string_view leave_after = {}) {
  auto [err_read, err_write] = make_pipe();
  Fd out_read;
  Fd out_write;
  if (output == Output::FullDevice) {
    out_write = Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  } else {
    std::tie(out_read, out_write) = make_pipe();
    if (output == Output::ClosedPipe) out_read.reset();
  }
  const Fd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  // The program must stand a broken pipe on its own: it starts with SIGPIPE's default action.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  auto argv = platform::string_pointers(argv_strings);
  auto env_strings = environment_with(env);
  auto envp = platform::string_pointers(env_strings);
  pid_t pid = 0;
  const int rc =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  out_write.reset();
  err_write.reset();

  Ending ending;
  const auto deadline = std::chrono::steady_clock::now() + kNoHangLimit;
  while (out_read.get() >= 0 || err_read.get() >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ending.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      Fd& fd = i == 0 ? out_read : err_read;
      std::string& bytes = i == 0 ? ending.out : ending.err;
      char buffer[65536];
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (i == 0 && output == Output::ReaderLeaves &&
            bytes.find(leave_after) != std::string::npos) {
          fd.reset();
        }
      } else if (n == 0 || errno != EINTR) {
        fd.reset();
      }
    }
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ending.peak_resident_kib = usage.ru_maxrss;
  ending.exited = WIFEXITED(status);
  ending.status = ending.exited ? WEXITSTATUS(status) : -1;
  ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ending;
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The program ended on its own with status 101 and the one line of an output error that names
// the system's error `error_number`.
void expect_io_error(const Ending& ending, int error_number) {
  ASSERT_FALSE(ending.timed_out) << "no end within " << kNoHangLimit.count() << " s";
  ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.status, 101);
  EXPECT_TRUE(ending.err.starts_with(kIoErrorPrefix)) << ending.err;
  EXPECT_TRUE(ending.err.ends_with("\n")) << ending.err;
  EXPECT_EQ(occurrences(ending.err, "\n"), 1U) << ending.err;
  EXPECT_NE(ending.err.find(std::strerror(error_number)), std::string::npos) << ending.err;
  EXPECT_NE(ending.err.find("os error " + std::to_string(error_number)), std::string::npos)
      << ending.err;
}

// A private folder, removed after the test.
class FaultTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "golden_faults.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    fs::create_directory(temp());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(scratch_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(scratch_, ignored);
  }

  const fs::path& scratch() const { return scratch_; }
  // The temporary folder the programs get.
  fs::path temp() const { return scratch_ / "tmp"; }
  Environment private_temp() const { return {{"TMPDIR", temp().string()}}; }

  std::vector<std::string> temp_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Whether this build lists tests; until it does, the listing's cases are skipped.
  static bool listing_built() {
    static const bool built =
        run_program(selftest::kGoldenZibProgram, {"--list"}, {}, Output::Pipe).err !=
        kListingMissing;
    return built;
  }

 private:
  fs::path scratch_;
};

// --- Standard output that fails -------------------------------------------------------------

struct FailingOutputCase {
  const char* name;
  std::vector<std::string> args;
  Output output;
  int error_number;
  bool listing;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const FailingOutputCase& c, std::ostream* out) {
  *out << c.name;
}

class FailingOutputTest : public FaultTest,
                          public testing::WithParamInterface<FailingOutputCase> {};

TEST_P(FailingOutputTest, EndsWithAnIoErrorAndStatus101) {
  const FailingOutputCase& c = GetParam();
  if (c.listing && !listing_built()) GTEST_SKIP() << "listing not built";
  const Ending ending = run_program(selftest::kGoldenZibProgram, c.args, private_temp(), c.output);
  expect_io_error(ending, c.error_number);
  EXPECT_TRUE(temp_entries().empty()) << "a run that never reported must leave nothing behind";
}

INSTANTIATE_TEST_SUITE_P(
    RealExecutable, FailingOutputTest,
    testing::Values(
        FailingOutputCase{
            "RunOnFullDevice", {"--test-threads", "1"}, Output::FullDevice, ENOSPC, false},
        FailingOutputCase{
            "ParallelRunOnFullDevice", {"--test-threads", "4"}, Output::FullDevice, ENOSPC, false},
        FailingOutputCase{"TerseRunOnFullDevice", {"-q"}, Output::FullDevice, ENOSPC, false},
        FailingOutputCase{
            "RunIntoPipeWithoutReader", {"--test-threads", "1"}, Output::ClosedPipe, EPIPE, false},
        FailingOutputCase{
            "TerseRunIntoPipeWithoutReader", {"-q"}, Output::ClosedPipe, EPIPE, false},
        FailingOutputCase{"ListOnFullDevice", {"--list"}, Output::FullDevice, ENOSPC, true},
        FailingOutputCase{
            "TerseListOnFullDevice", {"--list", "-q"}, Output::FullDevice, ENOSPC, true},
        FailingOutputCase{"ListIntoPipeWithoutReader", {"--list"}, Output::ClosedPipe, EPIPE, true},
        FailingOutputCase{
            "TerseListIntoPipeWithoutReader", {"--list", "-q"}, Output::ClosedPipe, EPIPE, true}),
    [](const testing::TestParamInfo<FailingOutputCase>& param) { return param.param.name; });

// The reader goes away while tests are still running: the next report write fails, the run ends
// at once and waits only for the tests already started.
class ReaderLeavesTest : public FaultTest, public testing::WithParamInterface<const char*> {};

TEST_P(ReaderLeavesTest, RunEndsWithBrokenPipe) {
  const fs::path ran = scratch() / "ran";
  Environment env = private_temp();
  // Long enough (2000 tests of 5 ms) that the reader leaves well before the run could end.
  env.insert(env.end(), {{"TABLE_SUITE_TESTS", "2000"},
                         {"TABLE_SUITE_SLEEP_MS", "5"},
                         {"TABLE_SUITE_RAN_FILE", ran.string()}});
  const Ending ending = run_program(selftest::kTableSuiteProgram, {"--test-threads", GetParam()},
                                    env, Output::ReaderLeaves, "running 2000 tests\n");
  expect_io_error(ending, EPIPE);
  EXPECT_LT(std::stoul(read_text(ran)), 2000U) << "the run went on after its output failed";
}

INSTANTIATE_TEST_SUITE_P(RealExecutable, ReaderLeavesTest, testing::Values("1", "2"));

// --- Log files that cannot be made ----------------------------------------------------------

struct BadLogFileCase {
  const char* name;
  // The log file's path inside the scratch folder; "." names the scratch folder itself.
  const char* path;
  int error_number;
  bool listing;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const BadLogFileCase& c, std::ostream* out) {
  *out << c.name;
}

class BadLogFileTest : public FaultTest, public testing::WithParamInterface<BadLogFileCase> {};

TEST_P(BadLogFileTest, StopsBeforeAnythingIsListedOrRun) {
  const BadLogFileCase& c = GetParam();
  if (c.listing && !listing_built()) GTEST_SKIP() << "listing not built";
  std::ofstream(scratch() / "plain_file") << "not a folder";
  fs::create_directory(scratch() / "locked");
  fs::permissions(scratch() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (std::string_view(c.path).starts_with("locked/") &&
      std::ofstream(scratch() / "locked" / "probe")) {
    GTEST_SKIP() << "folder permissions do not bind this user";
  }

  const fs::path ran = scratch() / "ran";
  Environment env = private_temp();
  env.insert(env.end(), {{"TABLE_SUITE_TESTS", "5"}, {"TABLE_SUITE_RAN_FILE", ran.string()}});
  std::vector<std::string> args{"--logfile", (scratch() / c.path).lexically_normal().string()};
  if (c.listing) args.emplace_back("--list");
  const Ending ending = run_program(selftest::kTableSuiteProgram, args, env, Output::Pipe);

  expect_io_error(ending, c.error_number);
  // The command line's warning, and nothing of a listing or a run after it.
  EXPECT_EQ(ending.out, "warning: `--logfile` is deprecated");
  EXPECT_EQ(read_text(ran), "0");
}

INSTANTIATE_TEST_SUITE_P(
    RealExecutable, BadLogFileTest,
    testing::Values(BadLogFileCase{"RunMissingFolder", "missing/run.log", ENOENT, false},
                    BadLogFileCase{"RunParentIsAFile", "plain_file/run.log", ENOTDIR, false},
                    BadLogFileCase{"RunPathIsAFolder", ".", EISDIR, false},
                    BadLogFileCase{"RunReadOnlyFolder", "locked/run.log", EACCES, false},
                    BadLogFileCase{"ListMissingFolder", "missing/run.log", ENOENT, true},
                    BadLogFileCase{"ListPathIsAFolder", ".", EISDIR, true},
                    BadLogFileCase{"ListReadOnlyFolder", "locked/run.log", EACCES, true}),
    [](const testing::TestParamInfo<BadLogFileCase>& param) { return param.param.name; });

// --- Large tables and litter ----------------------------------------------------------------

TEST_F(FaultTest, TenThousandCapturedTestsEndWithTheRightTally) {
  Environment env = private_temp();
  env.insert(env.end(), {{"TABLE_SUITE_TESTS", "10000"}, {"TABLE_SUITE_FAIL_EVERY", "1000"}});
  const Ending ending =
      run_program(selftest::kTableSuiteProgram, {"--test-threads", "2"}, env, Output::Pipe);
  ASSERT_FALSE(ending.timed_out);
  ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.status, 101);
  EXPECT_EQ(ending.err, "");
  EXPECT_TRUE(ending.out.starts_with("\nrunning 10000 tests\n"));
  EXPECT_EQ(occurrences(ending.out, " ... ok\n"), 9990U);
  EXPECT_EQ(occurrences(ending.out, " ... FAILED\n"), 10U);
  // Only the failures' captured output is shown, each with its own failure report.
  EXPECT_EQ(occurrences(ending.out, "output of table_"), 10U);
  EXPECT_EQ(occurrences(ending.out, "panicked at selftest/support/table_suite.cpp:"), 10U);
  EXPECT_EQ(occurrences(ending.out, ":\nplanned failure\n"), 10U);
  for (int failed = 999; failed < 10000; failed += 1000) {
    const std::string name = "table_0" + std::to_string(failed / 1000) + "999";
    EXPECT_NE(ending.out.find("---- " + name + " stdout ----\noutput of " + name + "\n\nthread '" +
                              name + "' ("),
              std::string::npos)
        << name;
  }
  const std::regex summary(
      "\nfailures:\n(    table_0[0-9]999\n){10}\ntest result: FAILED\\. 9990 passed; 10 failed; "
      "0 ignored; 0 measured; 0 filtered out; finished in [0-9]+\\.[0-9]{2}s\n\n$");
  EXPECT_TRUE(std::regex_search(ending.out.substr(ending.out.size() - 400), summary))
      << ending.out.substr(ending.out.size() - 400);
}

struct LitterCase {
  const char* name;
  std::vector<std::string> args;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const LitterCase& c, std::ostream* out) {
  *out << c.name;
}

class NoHomeLeftTest : public FaultTest, public testing::WithParamInterface<LitterCase> {};

// Every direct run of the tool fails, so most golden tests fail after making their homes.
TEST_P(NoHomeLeftTest, FailingGoldenRunLeavesNoHome) {
  Environment env = private_temp();
  env.insert(env.end(), {{"ZIB_BINARY", selftest::kFakeZibProgram},
                         {"FAKE_ZIB_EXIT", "1"},
                         {"GOLDEN_TEST_UNSTABLE", "1"}});
  const Ending ending =
      run_program(selftest::kGoldenZibProgram, GetParam().args, env, Output::Pipe);
  ASSERT_FALSE(ending.timed_out);
  ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.status, 101);
  EXPECT_NE(ending.out.find("test result: FAILED."), std::string::npos) << ending.out;
  EXPECT_EQ(temp_entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    RealExecutable, NoHomeLeftTest,
    testing::Values(LitterCase{"OneThread", {"--test-threads", "1"}},
                    LitterCase{"FourThreads", {"--test-threads", "4"}},
                    LitterCase{"NoCapture", {"--test-threads", "2", "--no-capture"}},
                    LitterCase{"FailFast", {"-Z", "unstable-options", "--fail-fast"}}),
    [](const testing::TestParamInfo<LitterCase>& param) { return param.param.name; });

// A tool that writes 200 MiB to each stream, then fails: the transcript of its run shows the first
// 64 KiB of each and keeps no more, so the run's memory stays bounded by what its capture holds.
TEST_F(FaultTest, TranscriptOfAHugeOutputIsCutAndKeepsNoCopy) {
  constexpr long kFlood = 200L * 1024 * 1024;
  const selftest::ScopedEnv unset("GOLDEN_TRANSCRIPT", std::nullopt);  // the first run goes without
  Environment env = private_temp();
  env.insert(env.end(), {{"ZIB_BINARY", selftest::kFakeZibProgram},
                         {"FAKE_ZIB_FLOOD", std::to_string(kFlood)},
                         {"FAKE_ZIB_EXIT", "1"}});
  const std::vector<std::string> args = {"--exact", "golden_setup"};
  const Ending plain = run_program(selftest::kGoldenZibProgram, args, env, Output::Pipe);
  env.emplace_back("GOLDEN_TRANSCRIPT", "1");
  const Ending shown = run_program(selftest::kGoldenZibProgram, args, env, Output::Pipe);
  for (const Ending* ending : {&plain, &shown}) {
    ASSERT_FALSE(ending->timed_out);
    ASSERT_TRUE(ending->exited) << "ended by signal " << ending->signal;
    EXPECT_EQ(ending->status, 101);
  }
  EXPECT_EQ(plain.out.find("==== child"), std::string::npos);
  const std::string sizes = std::to_string(kFlood) + " bytes, the first 65536 shown\n";
  EXPECT_NE(shown.out.find("\nstdout: " + sizes), std::string::npos) << shown.out.substr(0, 400);
  EXPECT_NE(shown.out.find("\nstderr: " + sizes), std::string::npos);
  EXPECT_EQ(occurrences(shown.out, "(cut after 65536 of " + std::to_string(kFlood) + " bytes)\n"),
            2U);
  // Two blocks of 64 KiB, each byte shown in at most four characters, and the report around them.
  EXPECT_LT(shown.out.size(), 2U * 4 * 65536 + 16384);
  // The capture holds 400 MiB (its peak varies by tens of MiB with the timing of its buffers'
  // growth); a transcript that kept a copy of the outputs would hold 400 MiB more.
  const long captured_kib = 2 * kFlood / 1024;
  EXPECT_LT(shown.peak_resident_kib, plain.peak_resident_kib + captured_kib / 2)
      << "without: " << plain.peak_resident_kib << " KiB, with: " << shown.peak_resident_kib;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // A sanitizer's shadow memory multiplies every figure; without one, the bytes themselves.
  EXPECT_LT(shown.peak_resident_kib, captured_kib * 3 / 2 + 64 * 1024)
      << "without: " << plain.peak_resident_kib << " KiB, with: " << shown.peak_resident_kib;
#endif
}

}  // namespace
}  // namespace gz
