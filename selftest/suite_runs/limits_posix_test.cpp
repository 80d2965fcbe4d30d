// Tests of golden_zib under the machine's limits and against tools that slip out of reach, through
// the real executable over the fake suite: each run goes through a shell that sets the limit
// first, as a maintainer's `(ulimit ...; golden_zib)` would.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "selftest/source_root.hpp"
#include "selftest/support/process_probe.hpp"
#include "selftest/support/recorded_tool_test.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;

// An address-space limit makes a sanitizer's runtime fail at its start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct LimitedRun {
  std::int32_t status = -1;
  std::string out;
  std::string err;
  std::chrono::steady_clock::duration took{};
};

class LimitsTest : public selftest::RecordedToolTest {
 protected:
  void SetUp() override {
    RecordedToolTest::SetUp();
    selftest::fresh_fake_golden_files();
  }

  // Runs golden_zib with `arguments` after the shell text `prelude` (the limits), with the
  // `golden` variables given to it alone.
  LimitedRun run_limited(const std::string& prelude, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& golden = {}) {
    platform::ChildSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", prelude + "\nexec \"$0\" \"$@\"", GOLDEN_ZIB_SCRATCH};
    spec.args.insert(spec.args.end(), arguments.begin(), arguments.end());
    spec.env = golden;
    spec.contained = true;
    const auto started = std::chrono::steady_clock::now();
    auto run = platform::run_child(spec, started + std::chrono::minutes(2));
    LimitedRun result;
    result.took = std::chrono::steady_clock::now() - started;
    if (!run) {
      ADD_FAILURE() << detailed(run.error().error);
      return result;
    }
    result.status = run->signal != 0 ? 128 + run->signal : run->exit_code;
    result.out = std::move(run->out);
    result.err = std::move(run->err);
    return result;
  }
};

// A capture never comes back with bytes missing: under an address-space limit the tool's output
// is kept whole, or the run fails naming the memory it could not have.
TEST_F(LimitsTest, OutputUnderAnAddressLimitIsKeptOrTheRunFailsNamingMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime does not start under an address limit";
  struct Case {
    const char* name;
    const char* limit_kib;
    std::string stdout_text;   // FAKE_ZIB_STDOUT_LIST
    const char* flood_bytes;   // FAKE_ZIB_FLOOD_LIST, or none
    const char* failure_text;  // what the failure report must hold
  };
  const Case cases[] = {
      // Well within the limit, but more than a small first buffer: shown, not lost.
      {"64 KiB under 4 GB", "4000000", std::string(70000, 'z'), nullptr,
       "---- golden_list_empty stdout ----"},
      // More than the limit lets the program keep.
      {"300 MB under 200 MB", "200000", "", "300000000", "no memory left to keep its standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
    set("FAKE_ZIB_STDOUT_LIST", c.stdout_text);
    set("FAKE_ZIB_FLOOD_LIST",
        c.flood_bytes != nullptr ? std::optional<std::string>(c.flood_bytes) : std::nullopt);
    const LimitedRun run =
        run_limited(std::string("ulimit -v ") + c.limit_kib, {"golden_list_empty", "--exact"});
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_NE(run.out.find("test golden_list_empty ... FAILED\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.failure_text), std::string::npos) << run.out.substr(0, 4000);
    EXPECT_EQ(homes_left(), 0);
  }
}

// The time limit holds for a tool that moved itself out of its group into golden_zib's own: it is
// killed by its id, and the stop waits for it no longer than a moment.
TEST_F(LimitsTest, TimeLimitStopsAToolThatLeftItsGroupForTheSuites) {
  record_ids();
  set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
  set("FAKE_ZIB_JOIN_PARENT_GROUP_LIST", "1");
  set("FAKE_ZIB_SLEEP_LIST", "25");
  const LimitedRun run =
      run_limited("", {"golden_list_empty", "--exact"}, {{"GOLDEN_ZIB_TIMEOUT", "1"}});
  // The limit, and a moment for the stop: the tool is not waited for while it sleeps on.
  EXPECT_LT(run.took, std::chrono::seconds(4));
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  EXPECT_EQ(run.err.find("left behind"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("ran out of time after 1 s"), std::string::npos) << run.out;
  const std::int64_t tool = selftest::read_id(tool_id_file());
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(selftest::ends_within(tool, kEndPatience));
  EXPECT_EQ(homes_left(), 0);
}

// With few descriptors the tests fail for want of them, but every home goes, and nothing that is
// gone is named as left.
TEST_F(LimitsTest, HomesGoWithFewDescriptors) {
  set("FAKE_ZIB_STDERR", R"(No zibs.\n)");
  // The fewest descriptors are tried most: there the walks of parallel tests meet shortages.
  for (const auto& [limit, trials] :
       {std::pair{"12", 12}, std::pair{"20", 3}, std::pair{"30", 3}}) {
    for (int trial = 0; trial < trials; ++trial) {
      SCOPED_TRACE(std::string("ulimit -n ") + limit + ", trial " + std::to_string(trial));
      // Only the limit counts: descriptors that this process inherited and passes on are closed.
      const LimitedRun run = run_limited(
          "for fd in $(seq 3 64); do eval \"exec $fd>&-\"; done; ulimit -n " + std::string(limit),
          {});
      EXPECT_NE(run.status, 134) << run.err;
      EXPECT_EQ(run.err.find("could not remove"), std::string::npos) << run.err;
      EXPECT_EQ(homes_left(), 0);
    }
  }
}

// A standard stream closed by the caller stays closed: no file of the program's takes its number,
// so that nothing meant for the stream lands in the file, and a report that cannot be written
// fails the run.
TEST_F(LimitsTest, AClosedStandardStreamStaysClosed) {
  set("FAKE_ZIB_STDERR", R"(No zibs.\n)");
  struct Case {
    const char* name;
    const char* prelude;
    std::vector<std::string> arguments;
    const char* file;  // what the program writes besides the streams
    std::int32_t status;
  };
  const fs::path file = scratch() / "written";
  const Case cases[] = {
      {"JUnit file, output closed", "exec >&-", {}, "GOLDEN_TEST_JUNIT_PATH", 101},
      {"log file, output closed", "exec >&-", {"--logfile", file.string()}, nullptr, 101},
      {"JUnit file, error closed", "exec 2>&-", {}, "GOLDEN_TEST_JUNIT_PATH", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    std::vector<std::pair<std::string, std::string>> golden;
    if (c.file != nullptr) golden.emplace_back(c.file, file.string());
    const LimitedRun run = run_limited(c.prelude, c.arguments, golden);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string written = selftest::read_bytes(file);
    EXPECT_EQ(written.find("running "), std::string::npos) << written.substr(0, 200);
    EXPECT_EQ(written.find("test golden_"), std::string::npos) << written.substr(0, 200);
    EXPECT_EQ(homes_left(), 0);
  }
}

// Ids written one to a line into `file`.
std::vector<std::int64_t> ids_in(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 0; in >> id;) ids.push_back(id);
  return ids;
}

// An ending signal that comes while a tool is still starting children that leave its group: the
// stop of the killed tool must come before the sweep, or the children it hands on as it dies are
// missed. A race, so tried many times, the signal 0 to 40 ms after the start; the last rows send a
// second signal within 2 ms of the first. Nor is any home or temporary file left.
TEST_F(LimitsTest, NoSessionOfADyingToolOutlivesAnInterrupt) {
  struct Case {
    const char* name;
    int signal_number;
    bool second;
    int trials;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false, 100},
      {"SIGINT", SIGINT, false, 30},
      {"SIGTERM twice", SIGTERM, true, 30},
  };
  const fs::path log = scratch() / "sessions.id";
  set("FAKE_ZIB_SESSIONS_SETUP", "100");
  set("FAKE_ZIB_SESSIONS_LOG", log.string());
  set("FAKE_ZIB_SLEEP", "forever");
  set("GOLDEN_TEST_JUNIT_PATH", (scratch() / "report.xml").string());
  std::minstd_rand random(std::random_device{}());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int runs_with_leftovers = 0;
    std::size_t left = 0;
    for (int trial = 0; trial < c.trials; ++trial) {
      fs::remove(log);
      const pid_t suite = ::fork();
      ASSERT_GE(suite, 0);
      if (suite == 0) {
        ::execl(GOLDEN_ZIB_SCRATCH, GOLDEN_ZIB_SCRATCH, "--exact", "golden_setup", nullptr);
        ::_exit(127);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
      ::kill(suite, c.signal_number);
      if (c.second) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        ::kill(suite, c.signal_number);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(suite, &status, 0), suite);
      std::size_t this_run = 0;
      for (const std::int64_t id : ids_in(log)) {
        if (selftest::process_alive(id)) {
          ++this_run;
          selftest::kill_process(id);
        }
      }
      if (this_run > 0) ++runs_with_leftovers;
      left += this_run;
      // Nor a home or a temporary file, even when a second signal ends the program at once.
      EXPECT_EQ(homes_left(), 0) << "trial " << trial;
      for (const auto& entry : fs::directory_iterator(scratch())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << "trial " << trial;
      }
      for (const auto& entry : fs::directory_iterator(temp())) fs::remove_all(entry.path());
    }
    EXPECT_EQ(runs_with_leftovers, 0) << left << " processes left in all";
  }
}

// Whether a user without privileges may reach `path`: every folder above it lets others through.
bool reachable_by_others(const fs::path& path) {
  for (fs::path at = fs::absolute(path); at.has_relative_path(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// A copy of the scratch suite in `folder`, which a user without privileges may reach, with the
// case files that `cases` writes into its folder and a tool that exits with 0; the run starts it
// as that user under a limit on processes.
class OpenSuite {
 public:
  explicit OpenSuite(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_ / "cases");
    fs::create_directories(folder_ / "tmp");
  }

  const fs::path& cases() const { return cases_; }
  const fs::path& out() const { return out_; }
  const fs::path& err() const { return err_; }

  /// Copies the program and the tool and opens every file to others; the case files must be
  /// written by now.
  void complete() const {
    fs::copy_file(GOLDEN_ZIB_SCRATCH, program_);
    selftest::write_bytes(tool_, "#!/bin/sh\nexit 0\n");
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      fs::permissions(entry.path(), fs::perms::all);
    }
    fs::permissions(folder_, fs::perms::all);
  }

  /// Starts the suite with `arguments` as the user without privileges, under a limit of
  /// `processes`, its outputs into out() and err(). The child ends with 125 where the system does
  /// not let it become that user.
  pid_t start(rlim_t processes, std::vector<std::string> arguments) const {
    const std::string environment[] = {"PATH=/usr/bin:/bin", "TMPDIR=" + (folder_ / "tmp").string(),
                                       "GOLDEN_CASES=" + cases_.string(),
                                       "GOLDEN_ZIB=" + tool_.string()};
    const char* const env[] = {environment[0].c_str(), environment[1].c_str(),
                               environment[2].c_str(), environment[3].c_str(), nullptr};
    arguments.insert(arguments.begin(), program_.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    constexpr uid_t kNobody = 65534;
    const pid_t suite = ::fork();
    if (suite != 0) return suite;
    const int out_fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err_fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // The limit comes after the change of user: one the user is over at that change would make
    // the exec fail.
    const rlimit limit{processes, processes};
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &limit) != 0) {
      ::_exit(125);
    }
    ::execve(program_.c_str(), argv.data(), const_cast<char* const*>(env));
    ::_exit(127);
  }

  /// How many home folders are left in the suite's temporary folder.
  int homes_left() const {
    int homes = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "tmp")) {
      if (entry.path().filename().string().starts_with(".tmp")) ++homes;
    }
    return homes;
  }

 private:
  fs::path folder_;
  fs::path cases_ = folder_ / "cases";
  fs::path program_ = folder_ / "golden_zib";
  fs::path tool_ = folder_ / "zib";
  fs::path out_ = folder_ / "out";
  fs::path err_ = folder_ / "err";
};

// Under a limit on processes that leaves no thread to take the ending signals in, an interrupt
// still ends the run as it should: its line written, every home removed, the program ended by
// the signal. The run is a user's without privileges, as the limit binds no other, with many
// cases that fail at once (no tool can start either), so that the signal comes while it runs.
TEST_F(LimitsTest, AnInterruptUnderAProcessLimitEndsTheRunAsAnyOther) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime needs threads of its own";
  if (::geteuid() != 0) GTEST_SKIP() << "a limit on processes binds only a user of its own here";
  const OpenSuite open(scratch() / "open");
  if (!reachable_by_others(scratch() / "open")) {
    GTEST_SKIP() << scratch() / "open"
                 << " is closed to others";
  }
  for (int i = 0; i < 2000; ++i) {
    // Named piece by piece: GCC 12's optimised build takes `"c" + number` for an overlapping copy.
    std::string name = std::to_string(i);
    name.insert(0, 1, 'c');
    name += ".case";
    selftest::write_bytes(open.cases() / name, "A case.\n\n  $ zib stop --all\n  exit 17\n");
  }
  open.complete();
  const pid_t suite = open.start(1, {});
  ASSERT_GE(suite, 0);
  // The signal comes once tests are being reported, long before the last.
  const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  pid_t ended = 0;
  while (selftest::read_bytes(open.out()).find("test golden_c") == std::string::npos &&
         std::chrono::steady_clock::now() < given_up &&
         (ended = ::waitpid(suite, &status, WNOHANG)) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == suite && WIFEXITED(status) && WEXITSTATUS(status) == 125) {
    GTEST_SKIP() << "this system does not let a process become the user without privileges";
  }
  if (ended == 0) {
    ::kill(suite, SIGTERM);
    ASSERT_EQ(::waitpid(suite, &status, 0), suite);
  }
  const std::string report = selftest::read_bytes(open.out());
  const std::string errors = selftest::read_bytes(open.err());
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << errors;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(report.find("test result:"), std::string::npos) << "the run ended before the signal";
  // Between tests, none is under way: every test that ran was reported.
  EXPECT_EQ(errors, "interrupted by SIGTERM\n");
  EXPECT_EQ(open.homes_left(), 0);
}

// A long case under a limit on processes: each step's tool, once it has ended and left nothing
// running, is reaped at once, so that the steps' zombies do not add up to the limit. The run is a
// user's without privileges, as the limit binds no other.
TEST_F(LimitsTest, ALongCaseRunsUnderAProcessLimit) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime needs threads of its own";
  if (::geteuid() != 0) GTEST_SKIP() << "a limit on processes binds only a user of its own here";
  constexpr int kSteps = 300;
  const OpenSuite open(scratch() / "open");
  if (!reachable_by_others(scratch() / "open")) {
    GTEST_SKIP() << scratch() / "open"
                 << " is closed to others";
  }
  std::string steps = "Many steps.\n";
  for (int step = 0; step < kSteps; ++step) steps += "\n  $ zib list\n  exit 0\n";
  selftest::write_bytes(open.cases() / "many.case", steps);
  open.complete();
  const pid_t suite = open.start(200, {"--exact", "golden_many"});
  ASSERT_GE(suite, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(suite, &status, 0), suite);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) {
    GTEST_SKIP() << "this system does not let a process become the user without privileges";
  }
  const std::string report = selftest::read_bytes(open.out());
  const std::string errors = selftest::read_bytes(open.err());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << report.substr(0, 4000) << errors;
  EXPECT_NE(report.find("test golden_many ... ok\n"), std::string::npos) << report.substr(0, 4000);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(open.homes_left(), 0);
}

// A temporary folder whose name is not text: the home and the variables that name it to the tool
// keep its bytes, so that the tool works in the home itself.
TEST_F(LimitsTest, AHomeInAFolderNamedByBytesThatAreNotText) {
  const fs::path base = temp() / "bytes\xff\xfe";
  fs::create_directories(base);
  set("TMPDIR", base.string());
  set("FAKE_ZIB_STDERR_SETUP", R"(READY:testid\n)");
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  set("FAKE_ZIB_EXIT", "16");  // the golden code
  const LimitedRun run = run_limited("", {"golden_setup", "--exact"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test golden_setup ... ok\n"), std::string::npos) << run.out;
  // Nothing was made beside the folder, and the home is gone from it.
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(temp())) made.push_back(entry.path().string());
  EXPECT_EQ(made, std::vector<std::string>{base.string()});
  EXPECT_TRUE(fs::is_empty(base));
}

}  // namespace
}  // namespace gz::golden
