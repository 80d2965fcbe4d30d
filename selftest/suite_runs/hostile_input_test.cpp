// Tests of what a caller, a machine or a tool can hand the suite that it must not trust: settings
// that are not text, files at its output paths that are not its own, a tool whose output is huge
// or acts on a terminal. Through the real executable over a scratch suite root with fake_zib.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/json_escape.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "runner/report/junit_text.hpp"
#include "selftest/source_root.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/suite_run.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#else
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#endif

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::run_scratch_suite;
using selftest::SuiteRun;

class HostileInputTest : public selftest::FakeSuiteTest {
 protected:
  void SetUp() override {
    FakeSuiteTest::SetUp();
    selftest::fresh_fake_golden_files();
  }
};

TEST_F(HostileInputTest, SettingsThatAreNotTextAreRefusedBeforeAnyTest) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows environment holds UTF-16, which a test cannot fill with bad bytes";
  }
  struct Case {
    const char* variable;
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"GOLDEN_ZIB_TIMEOUT", "1\xff", "1\\xff"},
      {"GOLDEN_KEEP_HOME", "failed\xc3", "failed\\xc3"},
      {"GOLDEN_BLESS", "\xff", "\\xff"},
      {"GOLDEN_TRANSCRIPT", "1\x80", "1\\x80"},
      {"GOLDEN_ZIB_MAX_OUTPUT", "1\xfe", "1\\xfe"},
  };
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    const SuiteRun run = run_scratch_suite({}, {{c.variable, c.value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n" + std::string(c.variable) + " is not valid text (`" + c.shown +
                           "`), should be "),
              std::string::npos)
        << run.err;
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
  EXPECT_EQ(homes_left(), 0);
  EXPECT_EQ(read_bytes(golden_dir() / "setup.exitcode"), "16\n");
}

// A time threshold that --ensure-time enforces and a shuffle seed that reproduces an order are
// refused when they are not text: taken for unset, they would let a run pass that should fail.
TEST_F(HostileInputTest, RunnerSettingsWhoseLossCouldPassARunAreRefusedWhenNotText) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows environment holds UTF-16, which a test cannot fill with bad bytes";
  }
  struct Case {
    const char* variable;
    const char* value;
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {"GOLDEN_TEST_TIME_INTEGRATION",
       "1,2\xff",
       {"--ensure-time"},
       "Duration value in variable GOLDEN_TEST_TIME_INTEGRATION is expected to be a number, but "
       "got 2\\xff"},
      {"GOLDEN_TEST_TIME_UNIT",
       "\xc3",
       {"--report-time"},
       "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated by comma, but "
       "got \\xc3"},
      {"GOLDEN_TEST_SHUFFLE_SEED",
       "4\xff",
       {},
       "GOLDEN_TEST_SHUFFLE_SEED is `4\\xff`, should be a number."},
      {"GOLDEN_TEST_FLAKY",
       "fail\xff",
       {},
       "GOLDEN_TEST_FLAKY is `fail\\xff`, should be `fail` or `pass`."},
  };
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    std::vector<std::string> arguments = {"-Z", "unstable-options"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const SuiteRun run =
        run_scratch_suite(arguments, {{"GOLDEN_TEST_UNSTABLE", "1"}, {c.variable, c.value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n" + std::string(c.message) + "\n"), std::string::npos)
        << testing::PrintToString(run.err);
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
}

// The values that name files are the system's bytes, as a file's name is: a folder or file whose
// name is not text is used, never taken for an unset variable.
TEST_F(HostileInputTest, PathsThatAreNotTextAreTakenAsTheirBytes) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows environment holds UTF-16, which a test cannot fill with bad bytes";
  }
  const fs::path cases = scratch() / "cases\xff";
  fs::create_directories(cases);
  selftest::write_bytes(cases / "mine.case", "A case of its own.\n\n  $ zib list\n  exit any\n");
  const fs::path actual = scratch() / "actual\xfe";
  const SuiteRun listed =
      run_scratch_suite({"--list", "--format", "terse"},
                        {{"GOLDEN_CASES", cases.string()}, {"GOLDEN_ACTUAL_DIR", actual.string()}});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\ngolden_mine: test\n"), std::string::npos) << listed.out;

  set("FAKE_ZIB_EXIT_SETUP", "16");
  set("FAKE_ZIB_STDERR_SETUP", R"(READY:testid\n)");
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  const fs::path junit = scratch() / "j\xfe.xml";
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_setup"}, {{"GOLDEN_TEST_JUNIT_PATH", junit.string()}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(read_bytes(junit).starts_with("<?xml")) << read_bytes(junit);
}

// ZIB_BINARY names the tool by its bytes: under a folder whose name is not text, the tool there
// is the one tested, never the default one that would pass.
TEST_F(HostileInputTest, ZibBinaryUnderAFolderThatIsNotTextIsTheToolTested) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows environment holds UTF-16, which a test cannot fill with bad bytes";
  }
  set("FAKE_ZIB_EXIT_SETUP", "16");
  set("FAKE_ZIB_STDERR_SETUP", R"(READY:testid\n)");
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  const SuiteRun good = run_scratch_suite({"--exact", "golden_setup"});
  ASSERT_EQ(good.status, 0) << good.out;  // the default tool passes

  const fs::path folder = scratch() / "broken \xff zib";
  fs::create_directories(folder);
  const fs::path tool = folder / "zib";
  const fs::path ran = scratch() / "ran";
  // A broken zib: it says where it is told it is, and ends with 1.
  selftest::write_bytes(tool, "#!/bin/sh\nprintf '%s' \"$ZIB\" > \"" + ran.string() +
                                  "\"\necho 'Usage: broken' >&2\nexit 1\n");
  fs::permissions(tool, fs::perms::owner_all);
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_setup"}, {{"ZIB_BINARY", tool.string()}});
  EXPECT_EQ(run.status, 101) << run.out;
  EXPECT_NE(run.out.find("test golden_setup ... FAILED\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  left: 1\n right: 16\n"), std::string::npos) << run.out;
  EXPECT_EQ(read_bytes(ran), tool.string());  // the tool itself, and ZIB names it by its bytes
}

// On Windows a value with an unpaired surrogate names no file: ZIB_BINARY holding one stops the
// program before any test, never the default tool in its place.
TEST_F(HostileInputTest, AZibBinaryThatNamesNoFileIsRefusedBeforeAnyTest) {
#ifdef _WIN32
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  set("ZIB_BINARY", std::nullopt);  // restored after the test
  ASSERT_NE(::SetEnvironmentVariableW(L"ZIB_BINARY", L"C:\\zib\xD800.exe"), 0);
  const SuiteRun run = run_scratch_suite({});
  ::SetEnvironmentVariableW(L"ZIB_BINARY", nullptr);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\nZIB_BINARY is `C:\\\\zib\uFFFD.exe`, which names no file; it should "
                         "name the zib of the direct runs."),
            std::string::npos)
      << testing::PrintToString(run.err);
  EXPECT_FALSE(fs::exists(log));  // no tool ran
#else
  GTEST_SKIP() << "on POSIX every value of bytes names a file (see the test above)";
#endif
}

// A tool that writes without end and without a time limit is stopped at the output limit, and its
// test fails naming the stream and the limit, with a small report.
TEST_F(HostileInputTest, AToolThatWritesWithoutEndIsStoppedAtTheOutputLimit) {
  set("FAKE_ZIB_FLOOD_LIST", "1000000000000");
  // The time limit only bounds the test should the output limit fail (it takes milliseconds).
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_list_empty"},
                        {{"GOLDEN_ZIB_MAX_OUTPUT", "300000"}, {"GOLDEN_ZIB_TIMEOUT", "5"}});
  EXPECT_EQ(run.status, 101);
  const std::string command = platform::path_text(default_zib_binary()) + " list";
  const std::string stopped =
      "`" + command + "` was stopped with every process it started: its standard ";
  const std::string limit =
      " passed the limit of 300000 bytes (GOLDEN_ZIB_MAX_OUTPUT)\n--- its standard output so far";
  EXPECT_TRUE(run.out.find(stopped + "output" + limit) != std::string::npos ||
              run.out.find(stopped + "error" + limit) != std::string::npos)
      << run.out.substr(0, 3000);
  EXPECT_NE(run.out.find("(cut after 65536 of 300000 bytes)"), std::string::npos)
      << run.out.substr(0, 3000);
  EXPECT_NE(run.out.find("test golden_list_empty ... FAILED\n"), std::string::npos);
  EXPECT_LT(run.out.size(), 1U << 20U);
}

// What a startup error quotes (a setting's value, a case file's line or name) cannot act on the
// terminal: its control bytes are shown as the reports show them.
TEST_F(HostileInputTest, StartupErrorsShowTheControlBytesTheyQuote) {
  const SuiteRun setting = run_scratch_suite({}, {{"GOLDEN_KEEP_HOME", "\x1b[2Jfailed"}});
  EXPECT_EQ(setting.status, 101);
  EXPECT_NE(setting.err.find("\nGOLDEN_KEEP_HOME is `\\x1b[2Jfailed`, should be "),
            std::string::npos)
      << setting.err;
  EXPECT_EQ(setting.err.find('\x1b'), std::string::npos) << setting.err;

  const fs::path cases = scratch() / "cases";
  fs::create_directories(cases);
  selftest::write_bytes(cases / "mine.case", "A case.\n\n  $ zib list\n  exit \x1b[2J\n");
  const SuiteRun line = run_scratch_suite({"--list"}, {{"GOLDEN_CASES", cases.string()}});
  EXPECT_EQ(line.status, 101);
  EXPECT_NE(line.err.find(":4: a control byte (\\x1b) in the line"), std::string::npos) << line.err;
  EXPECT_EQ(line.err.find('\x1b'), std::string::npos) << line.err;
  EXPECT_EQ(std::count(line.err.begin(), line.err.end(), '\n'), 1) << line.err;

  if constexpr (!selftest::kWindows) {
    fs::remove(cases / "mine.case");
    selftest::write_bytes(cases / "two\nlines.case", "A case.\n\n  $ zib list\n  exit 0\n");
    const SuiteRun name = run_scratch_suite({"--list"}, {{"GOLDEN_CASES", cases.string()}});
    EXPECT_EQ(name.status, 101);
    EXPECT_NE(name.err.find("two\\nlines.case:1: "), std::string::npos) << name.err;
    EXPECT_EQ(std::count(name.err.begin(), name.err.end(), '\n'), 1) << name.err;
  }
}

TEST_F(HostileInputTest, ConsoleReportsShowTheControlBytesOfAQuotedOutputAndTheOthersKeepThem) {
  struct Case {
    const char* written;  // in the fake's notation
    std::string raw;
    std::string shown;
  };
  const Case cases[] = {
      {R"(\x1b[2J\x1b[Htest result: ok. 9 passed)", "\x1b[2J\x1b[Htest result: ok. 9 passed",
       R"(\x1b[2J\x1b[Htest result: ok. 9 passed)"},
      {R"(half\rforged)", "half\rforged", R"(half\rforged)"},
      {R"(bell\x07back\x08del\x7fnul\x00vt\x0b)",
       std::string("bell\x07"
                   "back\x08"
                   "del\x7f"
                   "nul") +
           '\0' + "vt\x0b",
       R"(bell\x07back\x08del\x7fnul\x00vt\x0b)"},
      {R"(csi\xc2\x9b2J)",
       "csi\xc2\x9b"
       "2J",
       R"(csi\xc2\x9b2J)"},
      {R"(tab\tand\r\nline feed stay, \\x1b too)", "tab\tand\r\nline feed stay, \\x1b too",
       "tab\tand\r\nline feed stay, \\x1b too"},
  };
  set("FAKE_ZIB_EXIT_SETUP", "16");
  set("GOLDEN_TEST_UNSTABLE", "1");
  const fs::path junit = scratch() / "report.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    set("FAKE_ZIB_STDERR_SETUP", c.written);
    const std::string message = "setup stderr should contain 'READY:testid', got: ";
    for (const char* format : {"pretty", "terse"}) {
      const SuiteRun run = run_scratch_suite({"--format", format, "--exact", "golden_setup"});
      EXPECT_EQ(run.status, 101);
      EXPECT_NE(run.out.find("\n" + message + c.shown + "\n"), std::string::npos) << run.out;
    }
    const SuiteRun json =
        run_scratch_suite({"-Z", "unstable-options", "--format", "json", "--exact", "golden_setup"},
                          {{"GOLDEN_TEST_JUNIT_PATH", junit.string()}});
    EXPECT_EQ(json.status, 101);
    EXPECT_NE(json.out.find(escape_json("\n" + message + c.raw + "\n")), std::string::npos)
        << json.out;
    if (c.raw.find_first_of("\r\n") == std::string::npos) {
      const std::string document = read_bytes(junit);
      EXPECT_NE(document.find(xml_safe_text(message + c.raw)), std::string::npos) << document;
    }
  }
}

TEST_F(HostileInputTest, AQuotedOutputIsCutAfter64KiBWithANoteOfItsSize) {
  // 70000 bytes: "0123456789" 7000 times over.
  std::string head;
  while (head.size() < 65536) head += "0123456789";
  head.resize(65536);
  const std::string note = "(cut after 65536 of 70000 bytes)";
  std::string list = "[";
  for (std::size_t i = 0; i < 65536; ++i)
    list += (i == 0 ? "" : ", ") + std::to_string(48 + i % 10);
  list += ", ...] " + note;
  const std::string command = platform::path_text(default_zib_binary()) + " list";
  struct Case {
    const char* name;
    const char* test;
    Environment settings;
    Environment golden;
    std::string expected;
  };
  const Case cases[] = {
      {"the output so far of a run out of time",
       "golden_list_empty",
       {{"FAKE_ZIB_STDOUT_LIST", "0123456789"},
        {"FAKE_ZIB_STDERR_LIST", "0123456789"},
        {"FAKE_ZIB_SLEEP_LIST", "forever"}},
       {{"GOLDEN_ZIB_TIMEOUT", "1.5"}},
       "`" + command + "` ran out of time after 1.5 s (GOLDEN_ZIB_TIMEOUT) and was stopped with " +
           "every process it started\n--- its standard output so far ---\n" + head + "\n" + note +
           "\n--- its standard error so far ---\n" + head + "\n" + note + "\n\n"},
      {"the standard error a marker's message quotes",
       "golden_setup",
       {{"FAKE_ZIB_EXIT_SETUP", "16"}, {"FAKE_ZIB_STDERR_SETUP", "0123456789"}},
       {},
       "setup stderr should contain 'READY:testid', got: " + head + "\n" + note + "\n"},
      {"the byte list of a standard output that differs",
       "golden_list_empty",
       {{"FAKE_ZIB_EXIT_LIST", "14"}, {"FAKE_ZIB_STDOUT_LIST", "0123456789"}},
       {},
       "assertion `left == right` failed\n  left: " + list +
           "\n right: [122, 105, 98, 45, 97, 13, 10, 122, 105, 98, 45, 98, 10]\n"},
  };
  set("FAKE_ZIB_REPEAT", "7000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] : c.settings) set(name, value);
    const SuiteRun run = run_scratch_suite({"--exact", c.test}, c.golden);
    for (const auto& [name, value] : c.settings) set(name, std::nullopt);
    EXPECT_EQ(run.status, 101);
    const std::size_t at = run.out.find(c.expected);
    EXPECT_NE(at, std::string::npos) << run.out.substr(0, 2000);
    // Nothing else of the output is shown: one cut copy of each, not the whole.
    EXPECT_LT(run.out.size(), c.expected.size() + 2000);
  }
}

TEST_F(HostileInputTest, AToolThatWritesWithoutEndUnderATimeLimitGivesASmallReport) {
  set("FAKE_ZIB_FLOOD_LIST", "20000000");
  set("FAKE_ZIB_SLEEP_LIST", "forever");
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_list_empty"}, {{"GOLDEN_ZIB_TIMEOUT", "3"}});
  EXPECT_EQ(run.status, 101);
  // The flood may not be through when the limit comes: the note names what had come by then.
  const std::regex note(R"(\n\(cut after 65536 of [0-9]+ bytes\)\n--- its standard error so far)");
  EXPECT_TRUE(std::regex_search(run.out, note)) << run.out.substr(0, 2000);
  EXPECT_LT(run.out.size(), 1U << 20U);
}

#ifndef _WIN32
// Makes an entry of `kind` at `path`: "link" (to a regular file beside it), "fifo", "socket",
// "device" (a copy of /dev/null's node), "folder". Answers whether it could.
bool make_entry(const std::string& kind, const fs::path& path) {
  if (kind == "link") {
    selftest::write_bytes(path.string() + ".pointed", "not ours\n");
    fs::create_symlink(path.filename().string() + ".pointed", path);
    return true;
  }
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
  if (kind == "device") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (kind == "folder") return fs::create_directory(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (fd < 0 || text.size() >= sizeof address.sun_path) return false;
  text.copy(address.sun_path, text.size());
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// What is at `path` (never followed), as make_entry names it.
std::string entry_kind(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISLNK(status.st_mode)) return "link";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISSOCK(status.st_mode)) return "socket";
  if (S_ISCHR(status.st_mode)) return "device";
  if (S_ISDIR(status.st_mode)) return "folder";
  if (S_ISREG(status.st_mode)) return "file";
  return "other";
}

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777U : 0U;
}
#endif

TEST_F(HostileInputTest, OnlyARegularFileIsReplacedOrWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "links, FIFOs, sockets and device nodes are made here the POSIX way";
#else
  const std::pair<const char*, std::string> kinds[] = {
      {"link", "it is a symbolic link, not a regular file"},
      {"fifo", "it is a FIFO, not a regular file"},
      {"socket", "it is a socket, not a regular file"},
      {"device", "it is a character device, not a regular file"},
      {"folder", ""},
  };
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  for (const auto& [kind, description] : kinds) {
    for (const std::string user : {"junit", "logfile", "bless"}) {
      SCOPED_TRACE(user + " at " + kind);
      const fs::path folder = scratch() / (user + "." + kind);
      fs::create_directories(folder);
      fs::path path = user == "bless" ? golden_dir() / "setup.exitcode" : folder / "out";
      if (user == "bless") fs::remove(path);
      // Only a superuser makes a device node: an ordinary user's run names the system's own
      // /dev/null instead, which it must leave as it is, and cannot put one among the golden files.
      bool system_node = false;
      if (!make_entry(kind, path)) {
        const bool not_permitted = std::string_view(kind) == "device" && errno == EPERM;
        if (not_permitted && user == "bless") {
          selftest::write_bytes(path, "16\n");
          continue;
        }
        if (not_permitted) {
          path = "/dev/null";
          system_node = true;
        } else {
          ADD_FAILURE() << "cannot make " << kind << " at " << path;
          continue;
        }
      }
      Environment golden;
      std::vector<std::string> arguments;
      if (user == "junit") golden.emplace_back("GOLDEN_TEST_JUNIT_PATH", path.string());
      if (user == "logfile") arguments = {"--logfile", path.string()};
      if (user == "bless") golden.emplace_back("GOLDEN_BLESS", "1");
      const SuiteRun run = run_scratch_suite(arguments, golden);
      EXPECT_EQ(run.status, 101);
      const std::string detail =
          "at path \"" + path.string() + "\": " +
          (description.empty()
               ? selftest::folder_as_file_text() + " (os error " +
                     std::to_string(selftest::kFolderAsFileCode) + ", kind " +
                     selftest::kFolderAsFileKind + ")"
               : description + " (os error " + std::to_string(EINVAL) + ", kind invalid input)");
      if (user == "bless") {
        EXPECT_NE(
            run.err.find("\nGOLDEN_BLESS=1 cannot bless " + path.string() + ": " + detail + "\n"),
            std::string::npos)
            << run.err;
      } else {
        EXPECT_EQ(run.err, "error: io error when listing tests: " + detail + "\n");
      }
      EXPECT_EQ(run.out.find("running"), std::string::npos) << run.out;
      EXPECT_EQ(entry_kind(path), kind);
      if (std::string_view(kind) == "link") {
        EXPECT_EQ(read_bytes(path.string() + ".pointed"), "not ours\n");
      }
      if (system_node) continue;
      // Nothing beside it either: no temporary was made.
      const fs::path beside = path.parent_path();
      for (const auto& entry : fs::directory_iterator(beside)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
      }
      fs::remove_all(path);
      if (user == "bless") selftest::write_bytes(path, "16\n");
    }
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
#endif
}

// A golden file that is a FIFO with no writer fails its test at once, naming what it is; the run
// never waits for a writer that will not come.
TEST_F(HostileInputTest, AGoldenFileThatIsNotARegularFileFailsItsTestWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are made here the POSIX way";
#else
  const fs::path golden = golden_dir() / "setup.exitcode";
  fs::remove(golden);
  ASSERT_EQ(::mkfifo(golden.c_str(), 0600), 0);
  ZibCommand command(platform::path_from_text(GOLDEN_ZIB_SCRATCH));
  command.arg("--exact").arg("golden_setup").time_limit(std::chrono::seconds(30));
  const auto run = command.run();
  ASSERT_TRUE(run) << detailed(run.error());  // a wait for the FIFO's writer runs out of time
  EXPECT_EQ(run->exit_code, 101);
  EXPECT_NE(run->stdout_bytes.find("test golden_setup ... FAILED\n"), std::string::npos)
      << run->stdout_bytes;
  EXPECT_NE(run->stdout_bytes.find("Failed to read " + golden.string() +
                                   ": it is a FIFO, not a regular file (os error 22)\n"),
            std::string::npos)
      << run->stdout_bytes;
  fs::remove(golden);
  selftest::write_bytes(golden, "16\n");
#endif
}

TEST_F(HostileInputTest, AReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no mode bits";
#else
  set("FAKE_ZIB_EXIT", "0");
  for (const std::string user : {"junit", "logfile", "bless"}) {
    SCOPED_TRACE(user);
    const fs::path path =
        user == "bless" ? golden_dir() / "setup.exitcode" : scratch() / (user + ".out");
    selftest::write_bytes(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    Environment golden;
    std::vector<std::string> arguments = {"--exact", "golden_setup"};
    if (user == "junit") golden.emplace_back("GOLDEN_TEST_JUNIT_PATH", path.string());
    if (user == "logfile") arguments.insert(arguments.end(), {"--logfile", path.string()});
    if (user == "bless") golden.emplace_back("GOLDEN_BLESS", "1");
    (void)run_scratch_suite(arguments, golden);
    EXPECT_NE(read_bytes(path), "old\n");
    EXPECT_EQ(mode_of(path), 0640U);
  }
#endif
}

TEST_F(HostileInputTest, ASignalAtAnyMomentOfTheStartLeavesNoJunitTemporary) {
#ifdef _WIN32
  GTEST_SKIP() << "a signal is sent the POSIX way";
#else
  // A thousand runs, each given SIGTERM a little later after its start than the one before, in
  // two sweeps over the first milliseconds (where the file beside the JUnit path is made), each
  // with a JUnit path of its own. The tool never ends, so a late signal cuts the run short.
  set("FAKE_ZIB_SLEEP", "forever");
  const fs::path folder = scratch() / "junit";
  fs::create_directories(folder);
  platform::ChildSpec trial;
  trial.program = "bash";
  trial.args = {"-c",
                "for ((k = 0; k < 1000; k++)); do\n"
                "  GOLDEN_TEST_JUNIT_PATH=\"$1/j.$k.xml\" \"$0\" --exact golden_setup \\\n"
                "    > /dev/null 2>&1 &\n"
                "  for ((i = 0; i < k % 500 * 3; i++)); do :; done\n"
                "  kill -TERM $! 2> /dev/null\n"
                "  wait $!\n"
                "done",
                GOLDEN_ZIB_SCRATCH, folder.string()};
  const auto ran =
      platform::run_child(trial, std::chrono::steady_clock::now() + std::chrono::minutes(5));
  ASSERT_TRUE(ran) << detailed(ran.error().error);
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    temporaries += entry.path().extension() == ".tmp" ? 1 : 0;
  }
  EXPECT_EQ(temporaries, 0);
  EXPECT_EQ(homes_left(), 0);
#endif
}

}  // namespace
}  // namespace gz::golden
