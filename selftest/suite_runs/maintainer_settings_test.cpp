// Tests of the maintainers' settings through the real executable: golden_zib built over a scratch
// suite root whose tool is fake_zib and whose golden files each test copies there afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/source_root.hpp"
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "selftest/fault_programs.hpp"
#endif
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/process_probe.hpp"
#include "selftest/support/recorded_tool_test.hpp"
#include "selftest/support/shipped_cases.hpp"
#include "selftest/support/suite_run.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::read_id;
using selftest::run_scratch_suite;
using selftest::SuiteRun;
using selftest::write_bytes;

// The time limit of a tool that never ends: long enough for a busy machine to start the tool (or
// a shell and the tool) and let it write its output and ids first.
constexpr const char* kLimit = "1.5";

// The fixture shared by the tests below. A test describes how fake_zib shall behave through `set`,
// runs the suite's executable with filters and settings, and then checks the exit status, both
// output streams, the golden folder and the processes and home folders left behind. The settings
// are environment variables, so they must be in place before the run starts.
class MaintainerSettingsTest : public selftest::RecordedToolTest {
 protected:
  void SetUp() override {
    RecordedToolTest::SetUp();
    // The golden folder is one for the whole executable, and tests rewrite, delete and lock its
    // files. Copying them afresh here keeps a blessed `0` of one test from being the expected code
    // of the next.
    selftest::fresh_fake_golden_files();
  }

  // `options` with the nine shipped cases as exact filters: a run of the whole suite as shipped,
  // whatever cases were added to it since.
  static std::vector<std::string> shipped_suite(std::vector<std::string> options = {}) {
    // With `--exact` a name selects the test of just that name, so `golden_deliver` does not also
    // pull in `golden_deliver_no_target`. The caller's options stay in front: `{"--test-threads",
    // "1"}` becomes `--test-threads 1 --exact` followed by the names.
    options.emplace_back("--exact");
    options.insert(options.end(), std::begin(selftest::kShippedCases),
                   std::end(selftest::kShippedCases));
    return options;
  }

  // The names of the files in the golden folder, sorted.
  static std::vector<std::string> golden_file_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(golden_dir())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no specified order. Without the sort, lists taken
    // before and after a run could differ although the folder holds the same names.
    std::sort(names.begin(), names.end());
    return names;
  }

  // fake_zib settings under which every case passes with the given golden exit code.
  void every_case_passes_with_code(const std::string& code) {
    set("FAKE_ZIB_EXIT", code);
    set("FAKE_ZIB_STDERR_SETUP", R"(READY:testid\n)");
    set("FAKE_ZIB_MAKE_READY_SETUP", "file");
    set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
    set("FAKE_ZIB_STDERR_FOOBAR", R"(unknown command foobar\nUsage: zib\n)");
    set("FAKE_ZIB_STDERR_STOP", R"(STOPPED:nosuchid\n)");
    set("FAKE_ZIB_STDERR_DELIVER", R"(SENT:recvr NO_PERCH:nosuchid\n)");
  }

  // The home folders left in the temporary folder.
  std::vector<fs::path> homes() const {
    // Home folders are told apart by their name alone, which begins with `.tmp`; other entries of
    // the temporary folder are passed over. The function `fixed` relies on the same prefix.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(temp())) {
      if (entry.path().filename().string().starts_with(".tmp")) found.push_back(entry.path());
    }
    return found;
  }
  void remove_homes() {
    // `homes()` has finished reading the folder and returned its own list before the first
    // removal, so nothing is deleted under a directory iterator that is still running.
    for (const auto& home : homes()) fs::remove_all(home);
  }

  // The file of the scratch folder into which fake_zib writes its process id when it runs the
  // command `command` (setup, list, hang, ...), named after it.
  fs::path tool_id_for(const std::string& command) {
    // The path comes back before the file exists; fake_zib creates it when it runs the command.
    // For `setup` the setting is `FAKE_ZIB_PID_SETUP` and the file `setup.id`. A test that runs
    // the suite several times has to remove the file between the runs, or it would take the old id
    // for the new tool's.
    const fs::path file = scratch() / (command + ".id");
    set("FAKE_ZIB_PID_" + upper(command), file.string());
    return file;
  }
  // The same for a run of `command` that writes its id and then never ends.
  fs::path hanging_tool(const std::string& command) {
    set("FAKE_ZIB_SLEEP_" + upper(command), "forever");
    // Both settings carry the command's name, so other commands still run to their end. That is
    // what lets a test have one case finish while `setup` and `list` hang beside it.
    return tool_id_for(command);
  }
  // Every tool writes its id into one log and then never ends, whatever signal stops it: the log.
  fs::path stubborn_tools() {
    // One file takes the ids of every command, unlike the file of `tool_id_for`, so it has to be
    // read with `read_ids`. How many ids it holds tells how many tools have started so far.
    const fs::path log = scratch() / "tools.id";
    set("FAKE_ZIB_PID_LOG", log.string());
    set("FAKE_ZIB_SLEEP", "forever");
    set("FAKE_ZIB_IGNORE_ENDING", "1");
    return log;
  }

 private:
  static std::string upper(std::string text) {
    // `std::toupper` is undefined for negative values other than EOF, and a plain `char` may be
    // negative. Hence the way through `unsigned char` and back.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
};

// Reads numbers separated by white space up to the end or the first text that is no number. A file
// that does not exist gives an empty list and no error, so a loop over the result then checks
// nothing; tests that need a certain number of ids check the size themselves.
std::vector<std::int64_t> read_ids(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 0; in >> id;) ids.push_back(id);
  return ids;
}

// The content is returned with its line break: for `setup` the fresh file gives `16\n`, and the
// expectations below spell the break out.
std::string exit_code_file(std::string_view golden_name) {
  return read_bytes(golden_dir() / (std::string(golden_name) + ".exitcode"));
}

// How many entries `folder` holds.
std::size_t files_in(const fs::path& folder) {
  // Folders count as well as files, and nothing is read below the first level. Tests compare the
  // count with the known number of entries to notice a temporary file left beside them.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
  return files;
}

// Each value gets a run of its own with no filter at all. Had the program accepted the value, it
// would have gone on to the tests and started tools, which the call log checked at the end would
// show.
TEST_F(MaintainerSettingsTest, BadValuesStopTheProgramBeforeAnyTest) {
  // Most values are near misses. `nan` and `inf` are numbers to the usual floating-point
  // conversions, `ALWAYS` differs from the accepted `always` in case alone, `1k` begins with a
  // digit, and 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit
  // number can hold.
  const std::pair<std::string, std::string> cases[] = {
      {"GOLDEN_ZIB_TIMEOUT", "0"},
      {"GOLDEN_ZIB_TIMEOUT", "-1"},
      {"GOLDEN_ZIB_TIMEOUT", "nan"},
      {"GOLDEN_ZIB_TIMEOUT", "inf"},
      {"GOLDEN_ZIB_TIMEOUT", ""},
      {"GOLDEN_ZIB_TIMEOUT", "ten"},
      {"GOLDEN_KEEP_HOME", "Failed"},
      {"GOLDEN_KEEP_HOME", "ALWAYS"},
      {"GOLDEN_KEEP_HOME", "yes"},
      {"GOLDEN_BLESS", "yes"},
      {"GOLDEN_BLESS", "0"},
      {"GOLDEN_BLESS", ""},
      {"GOLDEN_TRANSCRIPT", "true"},
      {"GOLDEN_TRANSCRIPT", "yes"},
      {"GOLDEN_TRANSCRIPT", "0"},
      {"GOLDEN_TRANSCRIPT", ""},
      {"GOLDEN_ZIB_MAX_OUTPUT", "0"},
      {"GOLDEN_ZIB_MAX_OUTPUT", "-1"},
      {"GOLDEN_ZIB_MAX_OUTPUT", "1k"},
      {"GOLDEN_ZIB_MAX_OUTPUT", ""},
      {"GOLDEN_ZIB_MAX_OUTPUT", "18446744073709551616"},
  };
  // The log is a file that the fake tool creates on its first call, so its absence after the loop
  // stands for all the runs together.
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name + "=" + value);
    const SuiteRun run = run_scratch_suite({}, {{name, value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    // The text stops before the list of accepted values, which differs between the settings. The
    // line break searched for in front of it makes the message start a line of its own below the
    // `thread 'main'` line.
    const std::string message = name + " is `" + value + "`, should be ";
    EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n" + message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
  EXPECT_EQ(homes_left(), 0);
  // Several rows give `GOLDEN_BLESS` a bad value. The golden code of `setup` is still 16, so none
  // of them was taken for a wish to bless.
  EXPECT_EQ(exit_code_file("setup"), "16\n");
}

// Every value here names something that cannot be started. The program has to find that out by
// itself and give the reason before the first test, and not leave each case to fail on its own.
TEST_F(MaintainerSettingsTest, ToolThatCannotRunStopsTheProgramBeforeAnyTest) {
  const fs::path plain = scratch() / "plain file";
  write_bytes(plain, "not a program\n");
  const fs::path script = scratch() / "orphan script";
  write_bytes(script, "#!/nowhere/sh -e\nexit 0\n");
  struct Case {
    std::string value;
    std::string reason;  // after "GOLDEN_ZIB is `VALUE`, which "
    // Execute permission and the interpreter named after `#!` belong to POSIX systems, so the rows
    // that depend on them are passed over on Windows.
    bool posix_only;
  };
  const Case cases[] = {
      {(scratch() / "no zib here").string(), "does not exist", false},
      {(scratch() / "no folder" / "zib").string(), "does not exist", false},
      {scratch().string(), "is a folder", false},
      {plain.string(), "is not executable by this user", true},
      {script.string(), "is a script whose interpreter `/nowhere/sh` does not exist", true},
  };
#ifndef _WIN32
  // The script needs the execute permission. Without it the script would be refused for the same
  // reason as the plain file, and the check of its interpreter would not be reached.
  fs::permissions(script, fs::perms::owner_all);
#endif
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  for (const Case& c : cases) {
    if (c.posix_only && selftest::kWindows) continue;
    SCOPED_TRACE(c.value);
    const SuiteRun run = run_scratch_suite({}, {{"GOLDEN_ZIB", c.value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
    // The message is matched from the start of its line to its final full stop, so both the reason
    // and the advice after it are pinned for every row.
    EXPECT_NE(run.err.find("\nGOLDEN_ZIB is `" + c.value + "`, which " + c.reason +
                           "; it should name the zib to test, a program this user can run."),
              std::string::npos)
        << run.err;
  }
  // An empty name has a wording of its own, without the quoted value and the `which` of the rows
  // above, so it is checked outside the loop.
  const SuiteRun empty = run_scratch_suite({}, {{"GOLDEN_ZIB", ""}});
  EXPECT_EQ(empty.status, 101);
  EXPECT_NE(empty.err.find("\nGOLDEN_ZIB is empty; it should name the zib to test"),
            std::string::npos)
      << empty.err;
  // The byte 0xFF occurs nowhere in valid UTF-8, so this path cannot be shown as it is; the
  // message has to write it as `\xff`. The escape in the literal ends after `FF` because `z` is no
  // hexadecimal digit.
  if constexpr (selftest::kRawBytesKept) {
    const SuiteRun not_text = run_scratch_suite({}, {{"GOLDEN_ZIB", "/usr/bin/\xFFzib"}});
    EXPECT_EQ(not_text.status, 101);
    EXPECT_NE(not_text.err.find("\nGOLDEN_ZIB is not valid text (`/usr/bin/\\xffzib`), which the "
                                "settings file cannot name; it should name the zib to test"),
              std::string::npos)
        << not_text.err;
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
  EXPECT_EQ(homes_left(), 0);
}

TEST_F(MaintainerSettingsTest, ToolNamedByGoldenZibIsTheOneEveryCaseRuns) {
  // A copy of the fake tool beside the suite's: each case starts it, directly or in its pipeline.
  const fs::path tool = scratch() / ("other zib" + std::string(platform::executable_suffix()));
  // The copy behaves just like the suite's own tool. Only the path at the start of each log line
  // can tell which of the two was started.
  fs::copy_file(default_zib_binary(), tool);
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  const SuiteRun run = run_scratch_suite(shipped_suite(), {{"GOLDEN_ZIB", tool.string()}});
  EXPECT_EQ(run.status, 101);  // the fake's exit codes are not the golden ones
  const std::string calls = read_bytes(log);
  std::size_t lines = 0;
  // Goes through the log line by line and counts on each line ending with a line break. For
  // `a\nbc\n` the position runs 0, 2, 5, and 5 is the size, which ends the loop.
  for (std::size_t at = 0; at < calls.size(); at = calls.find('\n', at) + 1) {
    const std::string_view line = std::string_view(calls).substr(at, calls.find('\n', at) - at);
    // A case that starts the tool directly uses the path as the system writes it, while the
    // pipeline's shell gets it with forward slashes. Either spelling is the copy's, and the space
    // after it marks the end of the path.
    EXPECT_TRUE(line.starts_with(tool.string() + " ") || line.starts_with(slash_text(tool) + " "))
        << line;
    ++lines;
  }
  EXPECT_EQ(lines, 10U) << calls;  // one run per case, and the delivery's setup
}

TEST_F(MaintainerSettingsTest, TimeLimitFailsTheCaseNamingTheCommandAndKeepingItsOutput) {
  // The ids must be recorded from the start of the run, as `expect_all_ended` at the end of the
  // test looks at the processes that the run started.
  record_ids();
  set("FAKE_ZIB_STDOUT_LIST", R"(zib-a\n)");
  set("FAKE_ZIB_STDERR_LIST", R"(listing...)");
  set("FAKE_ZIB_SLEEP_LIST", "forever");
  // The steady clock is not moved by changes of the system's time. Thirty seconds leave a slow
  // machine much room beyond the limit of 1.5 s and still show that the run did not wait for a
  // tool that sleeps forever.
  const auto started = std::chrono::steady_clock::now();
  const SuiteRun run =
      run_scratch_suite({"golden_list_empty", "--exact"}, {{"GOLDEN_ZIB_TIMEOUT", kLimit}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(run.status, 101);
  const std::string command = platform::path_text(default_zib_binary()) + " list";
  // The same sentence is expected twice: as the first line of the test's captured output, and
  // inside the failure message after `failed to run zib.sh list: `.
  const std::string what = "`" + command + "` ran out of time after " + std::string(kLimit) +
                           " s (GOLDEN_ZIB_TIMEOUT) and was stopped "
                           "with every process it started";
  EXPECT_NE(run.out.find("test golden_list_empty ... FAILED\n"), std::string::npos) << run.out;
  // What the tool wrote before it was stopped must not be lost. `zib-a` brings its own line break
  // and gets no second one, while `listing...` was written without a break and is given one.
  EXPECT_NE(run.out.find("---- golden_list_empty stdout ----\n" + what +
                         "\n--- its standard output so far ---\nzib-a\n"
                         "--- its standard error so far ---\nlisting...\n"),
            std::string::npos)
      << run.out;
  // The number after `os error ` is left open, since each system has its own code for a time limit
  // that ran out.
  EXPECT_NE(run.out.find("\nfailed to run zib.sh list: " + what + " (os error "), std::string::npos)
      << run.out;
  expect_all_ended();
  EXPECT_EQ(homes_left(), 0);
}

// Here the limit meets a shell, a tool and a holder that outlives the tool. As termination is
// ignored, a polite request cannot be enough, and as the holder keeps the pipes open, waiting for
// the end of the output would not end either.
TEST_F(MaintainerSettingsTest, TimeLimitStopsAPipelineAndAHolderThatIgnoresTermination) {
  record_ids();
  set("FAKE_ZIB_IGNORE_TERM", "1");
  set("FAKE_ZIB_SPAWN_DELIVER", "holder");  // holds the shell's pipes after the tool ended
  const SuiteRun run =
      run_scratch_suite({"golden_deliver_no_target", "--exact"}, {{"GOLDEN_ZIB_TIMEOUT", kLimit}});
  EXPECT_EQ(run.status, 101);
  // The delivery runs in a pipeline, so the command named as out of time is the shell's, not the
  // tool's as in the test of the listing.
  EXPECT_NE(run.out.find("deliver_no_target failed: `bash -c "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ran out of time after 1.5 s"), std::string::npos) << run.out;
  expect_all_ended();
}

// The time limit is not what cleans up here: no limit is set and the case passes, and yet the
// process that its tool started has to be gone when the run is over.
TEST_F(MaintainerSettingsTest, NoProcessOutlivesItsTestWithoutALimit) {
  record_ids();
  every_case_passes_with_code("0");
  // The fresh golden codes are 17 and 18, but the fake exits with 0. Writing 0 makes the case
  // pass, so that the cleanup is seen after a success.
  for (const auto& name : {"stop_all", "stop_nonexistent"}) {
    write_bytes(golden_dir() / (std::string(name) + ".exitcode"), "0\n");
  }
  set("FAKE_ZIB_SPAWN_STOP", "detached");
  const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"});
  EXPECT_EQ(run.status, 0) << run.out;
  expect_all_ended();
}

TEST_F(MaintainerSettingsTest, KeptHomesFollowTheSetting) {
  // golden_stop_all passes (its golden code is 17), golden_unknown_cmd fails (19 expected).
  set("FAKE_ZIB_EXIT", "17");
  struct Case {
    std::optional<std::string> value;
    std::size_t kept;
  };
  // One case passes and one fails in each round. Without the setting neither home is kept,
  // `failed` keeps the one of golden_unknown_cmd, and `always` keeps both.
  for (const Case& c : {Case{std::nullopt, 0}, Case{"failed", 1}, Case{"always", 2}}) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    Environment golden;
    // For the round without a value nothing is added at all, so the program sees the setting as
    // absent.
    if (c.value) golden.emplace_back("GOLDEN_KEEP_HOME", *c.value);
    // `--show-output` prints the captured output of tests that pass. Without it the line naming
    // the home of golden_stop_all would stay hidden in the round with `always`.
    const SuiteRun run = run_scratch_suite(
        {"--test-threads", "1", "--show-output", "golden_stop_all", "golden_unknown_cmd"}, golden);
    EXPECT_EQ(run.status, 101);
    const std::vector<fs::path> kept = homes();
    // The test stops here if the number is wrong, because the loop below looks only at the homes
    // that were found and would be content with too few.
    ASSERT_EQ(kept.size(), c.kept) << run.out;
    // Each kept home is named in the output of its test, as the system writes paths.
    for (const fs::path& home : kept) {
      const std::string line = "kept home folder: " + platform::path_text(home) + "\n";
      EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
      // The folder has to be kept with its content, so a file that belongs to a prepared home is
      // looked for in it.
      EXPECT_TRUE(fs::exists(home / ".claude" / "settings.json"));
    }
    if (c.value == "failed") {
      EXPECT_NE(run.out.find("---- golden_unknown_cmd stdout ----\n"), std::string::npos);
      // Searching from the header of the failed test on shows that the line stands below that
      // header and not somewhere before it.
      const std::size_t failure = run.out.find("---- golden_unknown_cmd stdout ----\n");
      EXPECT_NE(run.out.find("kept home folder: ", failure), std::string::npos) << run.out;
    }
    if (!c.value) {
      EXPECT_EQ(run.out.find("kept home folder"), std::string::npos);
    }
    // The next round counts the homes again and must start with none.
    remove_homes();
  }
}

// Three runs build on each other: the first blesses all that the tool did, the second has to pass
// against the files just written, and the third blesses again and finds nothing to change.
TEST_F(MaintainerSettingsTest, BlessingTakesWhatTheToolDidAndAPlainRunThenPasses) {
  every_case_passes_with_code("0");
  set("FAKE_ZIB_STDOUT_LIST", R"(new list\n)");
  const std::vector<std::string> files_before = golden_file_names();
  const SuiteRun blessed = run_scratch_suite(shipped_suite(), {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(blessed.status, 0) << blessed.out;
  const auto path = [](std::string_view file) {
    return platform::path_text(golden_dir() / std::string(file));
  };
  // Every golden file is named once, sorted by path; `deliver.exitcode` precedes
  // `deliver_no_target.exitcode` because a full stop sorts before an underscore. Exit codes are
  // shown by value, from the fresh files' 11 to 19 down to 0, and the listing by size: `new
  // list\n` has 9 bytes.
  const std::string summary =
      "golden files changed by blessing:\n"
      "  " +
      path("cleanup_session_empty.exitcode") +
      ": 11 -> 0\n"
      "  " +
      path("deliver.exitcode") +
      ": 12 -> 0\n"
      "  " +
      path("deliver_no_target.exitcode") +
      ": 13 -> 0\n"
      "  " +
      path("list_empty.exitcode") +
      ": 14 -> 0\n"
      "  " +
      path("list_empty.stdout") +
      ": 13 bytes -> 9 bytes\n"
      "  " +
      path("session_resume_empty.exitcode") +
      ": 15 -> 0\n"
      "  " +
      path("setup.exitcode") +
      ": 16 -> 0\n"
      "  " +
      path("stop_all.exitcode") +
      ": 17 -> 0\n"
      "  " +
      path("stop_nonexistent.exitcode") +
      ": 18 -> 0\n"
      "  " +
      path("unknown_cmd.exitcode") + ": 19 -> 0\n";
  EXPECT_EQ(blessed.err, summary);
  for (const auto& name :
       {"cleanup_session_empty", "deliver", "deliver_no_target", "list_empty",
        "session_resume_empty", "setup", "stop_all", "stop_nonexistent", "unknown_cmd"}) {
    EXPECT_EQ(exit_code_file(name), "0\n") << name;
  }
  EXPECT_EQ(read_bytes(golden_dir() / "list_empty.stdout"), "new list\n");
  EXPECT_EQ(golden_file_names(), files_before);  // nothing left beside them

  // No golden file is touched between the two runs, so this one passes only if blessing stored
  // just what the checks compare with. Without blessing there is no summary either, and standard
  // error stays empty.
  const SuiteRun plain = run_scratch_suite(shipped_suite());
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(plain.err, "");

  // A second blessing still reports. It says that nothing changed, so a maintainer can tell such a
  // run from one in which blessing was not switched on.
  const SuiteRun again = run_scratch_suite(shipped_suite(), {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.err, "no golden file changed by blessing\n");
}

// The golden exit code can be blessed, but the text `READY:testid` is demanded by the check
// itself. With the tool's error output set to nothing, the test has to fail although blessing is
// on.
TEST_F(MaintainerSettingsTest, BlessingStillFailsTheOtherChecks) {
  every_case_passes_with_code("5");
  set("FAKE_ZIB_STDERR_SETUP", "");
  const SuiteRun run = run_scratch_suite({"golden_setup", "--exact"}, {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find("\nsetup stderr should contain 'READY:testid', got: \n"),
            std::string::npos)
      << run.out;
  // The failure does not hold back the exit code: 16 has become 5 in the file, and the summary
  // says so.
  EXPECT_EQ(exit_code_file("setup"), "5\n");
  EXPECT_EQ(run.err, "golden files changed by blessing:\n  " +
                         platform::path_text(golden_dir() / "setup.exitcode") + ": 16 -> 5\n");
}

TEST_F(MaintainerSettingsTest, BlessingWhereNoFileCanBeWrittenFailsWithTheSystemsError) {
  every_case_passes_with_code("0");
  // A file where the golden folder should be takes no new file, whoever runs the suite.
  fs::remove_all(golden_dir());
  // With a plain file in the folder's place every path below it is impossible, for a superuser
  // too, which permissions alone would not achieve.
  write_bytes(golden_dir(), "not a folder");
  const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"}, {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(run.status, 101);
  const std::string failed =
      "\nfailed to bless " + platform::path_text(golden_dir() / "stop_all.exitcode") + ": at path ";
  EXPECT_NE(run.out.find(failed), std::string::npos) << run.out;
  // The search starts where the blessing message was found, so the system's error belongs to that
  // message. The code itself is left open, as it differs between systems.
  EXPECT_NE(run.out.find("(os error ", run.out.find(failed)), std::string::npos) << run.out;
  EXPECT_EQ(read_bytes(golden_dir()), "not a folder");
  EXPECT_EQ(run.err, "no golden file changed by blessing\n");
  // The plain file has to go again, since later tests need a folder of that name for their golden
  // files.
  fs::remove(golden_dir());
}

TEST_F(MaintainerSettingsTest, BlessingIntoAReadOnlyFolderWritesNothing) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows folder's read-only mark does not keep files out of it";
  }
  every_case_passes_with_code("0");
  fs::permissions(golden_dir(), fs::perms::owner_read | fs::perms::owner_exec);
  // A superuser may write in spite of the permissions. Trying a write shows what this user can
  // really do; if it succeeds, the probe is removed and the folder unlocked before the test is
  // skipped.
  if (platform::write_file(golden_dir() / "probe", "")) {
    fs::remove(golden_dir() / "probe");
    fs::permissions(golden_dir(), fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into read-only folders (a superuser)";
  }
  const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"}, {{"GOLDEN_BLESS", "1"}});
  // The permissions are given back right after the run, before any check, so the folder is
  // writable again for the tests that follow, whatever the checks find.
  fs::permissions(golden_dir(), fs::perms::owner_all);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find("Permission denied (os error 13, kind permission denied)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(exit_code_file("stop_all"), "17\n");
  // There are ten golden files: nine exit codes and one listing. An eleventh entry would be a
  // temporary file left by the refused write.
  EXPECT_EQ(files_in(golden_dir()), 10U);
}

// A folder of case files of the test's own, with `files` (name, text) in it.
fs::path case_folder(const fs::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  // The folder is emptied first, so a test that calls this in each round gets just the files it
  // names, with their first content. The path is handed back so that a call can initialise a
  // variable.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, text] : files) write_bytes(folder / name, text);
  return folder;
}

// Both kinds of file that blessing writes are tried in one run: a golden file of a shipped case,
// and a case file whose own `exit` line would change from 5 to 0.
TEST_F(MaintainerSettingsTest, BlessingRefusesAReadOnlyGoldenOrCaseFileAndNamesIt) {
  // Refused whoever runs the suite: a superuser, whom the system would let replace the file, too.
  every_case_passes_with_code("0");
  const fs::path cases =
      case_folder(scratch() / "cases", {{"kept.case", "  $ zib stop --all\n  exit 5\n"}});
  const fs::path golden = golden_dir() / "stop_all.exitcode";
  const fs::path case_file = cases / "kept.case";
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(golden, read_only);
  fs::permissions(case_file, read_only);
  const SuiteRun run = run_scratch_suite({"--exact", "golden_stop_all", "golden_kept"},
                                         {{"GOLDEN_BLESS", "1"}, {"GOLDEN_CASES", cases.string()}});
  // The wording of the refusal is fixed, but the error number depends on the system. It is taken
  // from the platform layer, so the expected text fits wherever the test runs.
  const std::string refusal =
      ": it is read-only (os error " +
      std::to_string(platform::error_of_kind(std::errc::permission_denied, "").code.value()) +
      ", kind permission denied)";
  // The permissions are compared before they are lifted, to show that the run did not unlock the
  // files for itself. They are lifted before the other checks, as a read-only file cannot be
  // deleted on Windows and the golden file is to be replaced by later tests.
  EXPECT_EQ(fs::status(golden).permissions(), read_only);
  EXPECT_EQ(fs::status(case_file).permissions(), read_only);
  fs::permissions(golden, fs::perms::owner_all);
  fs::permissions(case_file, fs::perms::owner_all);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find("failed to bless " + platform::path_text(golden) + ": at path \"" +
                         platform::path_text(golden) + "\"" + refusal + "\n"),
            std::string::npos)
      << run.out;
  // The two messages spell paths differently. A case file is named with forward slashes first and
  // in the system's spelling inside the error, while a golden file has the system's spelling in
  // both places.
  EXPECT_NE(run.out.find("could not bless " + slash_text(case_file) + ": at path \"" +
                         platform::path_text(case_file) + "\"" + refusal + "\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(exit_code_file("stop_all"), "17\n");
  EXPECT_EQ(read_bytes(case_file), "  $ zib stop --all\n  exit 5\n");
  EXPECT_EQ(run.err, "no golden file changed by blessing\n");
}

TEST_F(MaintainerSettingsTest, BlessingLeavesACaseFileEditedDuringTheRunWithTheEdit) {
  every_case_passes_with_code("0");
  // The case expects code 3 and the tool exits with 0, so blessing has a reason to rewrite this
  // file. By then the tool has appended a line to it, and the file is no longer what the run had
  // read.
  const std::string text = "Edited while it runs.\n\n  $ zib edit\n  exit 3\n";
  const fs::path cases = case_folder(scratch() / "cases", {{"edited.case", text}});
  const fs::path case_file = cases / "edited.case";
  // The tool itself edits the case file: it appends a line of prose to it.
  set("FAKE_ZIB_LOG_EDIT", case_file.string());
  const SuiteRun run = run_scratch_suite({"--exact", "golden_edited"},
                                         {{"GOLDEN_BLESS", "1"}, {"GOLDEN_CASES", cases.string()}});
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find(
                "could not bless " + slash_text(case_file) + ": at path \"" +
                platform::path_text(case_file) +
                "\": it changed since the run read it, and is left as it is (os error " +
                std::to_string(
                    platform::error_of_kind(std::errc::device_or_resource_busy, "").code.value()) +
                ", kind resource busy)\n"),
            std::string::npos)
      << run.out;
  const std::string now = read_bytes(case_file);
  // The old text must still stand at the front, with `exit 3` unchanged, and the tool's line at
  // the end. What lies between is the path of the tool, which the check leaves open.
  EXPECT_TRUE(now.starts_with(text) && now.ends_with(" edit\n") && now.size() > text.size()) << now;
  EXPECT_EQ(run.err, "no golden file changed by blessing\n");
  EXPECT_EQ(files_in(cases), 1U);
}

// The folder for what blessing would write must not be the folder of the case files, or the run
// could overwrite its own input. The program has to notice it from the folder itself, not from the
// spelling of its path.
TEST_F(MaintainerSettingsTest, AnActualFolderThatIsTheCaseFolderStopsTheProgramBeforeAnyTest) {
  // A failing case: what blessing would write differs from the file.
  const std::string text = "  $ zib list\n  exit 3\n";
  const fs::path cases = case_folder(scratch() / "cases", {{"failing.case", text}});
  // All spellings lead to the same folder: the plain path, one with `.` at the end, one that goes
  // up and down again and, except on Windows, a symbolic link. Comparing the paths as text would
  // catch the first alone.
  std::vector<std::string> spellings = {cases.string(), (cases / ".").string(),
                                        (cases / ".." / "cases").string()};
  if constexpr (!selftest::kWindows) {
    fs::create_directory_symlink(cases, scratch() / "link");
    spellings.push_back((scratch() / "link").string());
  }
  const std::string log = (scratch() / "calls.log").string();
  set("FAKE_ZIB_LOG", log);
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    const SuiteRun run =
        run_scratch_suite({}, {{"GOLDEN_ACTUAL_DIR", spelling}, {"GOLDEN_CASES", cases.string()}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    // The message repeats the setting as it was given but names the case folder by its plain path,
    // so both sides of the clash can be seen even when they look different. Standard output is
    // empty, as the run ended before its first line.
    EXPECT_EQ(run.err, "error: GOLDEN_ACTUAL_DIR=" + spelling +
                           " is the folder of the case files, " + platform::path_text(cases) +
                           ": what blessing would write goes into another folder\n");
    EXPECT_EQ(read_bytes(cases / "failing.case"), text);
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
}

// The run's output with what changes from run to run made fixed: home folders' random names, thread
// ids, source columns and lines of failures, and the run's time.
std::string fixed(std::string text) {
  // Three patterns are replaced in turn. `' (4711) panicked at tests/a.cpp:88:5:` becomes `' (ID)
  // panicked at tests/a.cpp:L:C:`: the path group takes as much as it can and gives back just the
  // last two numbers, so a colon within the path does no harm, but a space in it would prevent the
  // match.
  text = std::regex_replace(text, std::regex(R"(\.tmp[A-Za-z0-9]{6})"), ".tmpXXXXXX");
  text = std::regex_replace(text, std::regex(R"(' \([0-9]+\) panicked at (\S+):[0-9]+:[0-9]+:)"),
                            "' (ID) panicked at $1:L:C:");
  return std::regex_replace(text, std::regex(R"(finished in [0-9.]+s)"), "finished in Ts");
}

// The whole report is compared, so its order is pinned too: first the runs of the tool, then the
// failed check. A code of 9 from the setup does not end the test; the delivery still runs, and its
// 3 against the golden 12 is what fails.
TEST_F(MaintainerSettingsTest, TranscriptShowsEveryRunOfAFailedTestBeforeItsReport) {
  set("FAKE_ZIB_EXIT_SETUP", "9");
  set("FAKE_ZIB_STDERR_SETUP", R"(\x1b[31mUsage: nope\x1b[0m\r\nbad \xff byte\x00 cr\ronly end)");
  set("FAKE_ZIB_EXIT_DELIVER", "3");
  set("FAKE_ZIB_STDOUT_DELIVER", R"(caf\xc3\xa9\tand a back\\slash\n)");
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_deliver"}, {{"GOLDEN_TRANSCRIPT", "1"}});
  EXPECT_EQ(run.status, 101);
  const std::string tool = platform::path_text(default_zib_binary());
  const std::string home = platform::path_text(temp() / ".tmpXXXXXX");
  // Sizes count the bytes that the tool wrote, not the escaped text shown. The listing of standard
  // output has 23 bytes: `caf` 3, the accented letter 2, the tab 1, `and a back` 10, one
  // backslash, `slash` 5 and the line break. The letter is shown as it is, being valid UTF-8,
  // while the tab, the backslash and the invalid byte 0xFF are written as escapes.
  const std::string expected =
      "\n"
      "running 1 test\n"
      "test golden_deliver ... FAILED\n"
      "\n"
      "failures:\n"
      "\n"
      "---- golden_deliver stdout ----\n"
      "==== child 1: '" +
      tool +
      "' setup recvr\n"
      "home: " +
      home +
      "\n"
      "exit code: 9\n"
      "stdout: empty\n"
      "stderr: 45 bytes\n"
      "| \\x1b[31mUsage: nope\\x1b[0m\\r\n"
      "| bad \\xff byte\\x00 cr\\ronly end\n"
      "(no line break at the end)\n"
      "==== child 2: bash -c 'echo '\\''hello world'\\'' | '\\''" +
      slash_text(default_zib_binary()) +
      "'\\'' deliver recvr senderid'\n"
      "home: " +
      home +
      "\n"
      "exit code: 3\n"
      "stdout: 23 bytes\n"
      "| caf\xC3\xA9\\tand a back\\\\slash\n"
      "stderr: empty\n"
      "\n"
      "thread 'golden_deliver' (ID) panicked at " +
      display_source_file("tests/golden_zib.cpp") +
      ":L:C:\n"
      "assertion `left == right` failed: exit code mismatch for deliver\n"
      "  left: 3\n"
      " right: 12\n"
      "note: run with `GOLDEN_TEST_BACKTRACE=1` environment variable to display a backtrace\n"
      "\n"
      "\n"
      "failures:\n"
      "    golden_deliver\n"
      "\n"
      "test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
      std::to_string(golden_tests().size() - 1) +  // every other case of the table
      " filtered out; finished in Ts\n"
      "\n";
  EXPECT_EQ(fixed(run.out), expected);
  EXPECT_EQ(run.err, "");
}

TEST_F(MaintainerSettingsTest, TranscriptNamesTheSignalOrCrashThatEndedTheTool) {
  set("FAKE_ZIB_CRASH", "1");
  const SuiteRun run =
      run_scratch_suite({"golden_stop_all", "--exact"}, {{"GOLDEN_TRANSCRIPT", "1"}});
  EXPECT_EQ(run.status, 101);
  // The transcript words the ending for a reader, while the check compares numbers. On Windows
  // 0xC0000005 is 3221225477, which as a signed 32-bit number is 3221225477 - 4294967296 =
  // -1073741819. A tool ended by a signal has no exit code, and the check then shows -1.
  const std::string ending = selftest::kWindows ? "exit code: 0xC0000005 (access violation)\n"
                                                : "killed by signal 9 (SIGKILL)\n";
  EXPECT_NE(run.out.find("\n" + ending + "stdout: empty\n"), std::string::npos) << run.out;
  // The check itself shows the code as the system gave it.
  const std::string left = selftest::kWindows ? "  left: -1073741819\n" : "  left: -1\n";
  EXPECT_NE(run.out.find(left), std::string::npos) << run.out;
}

// The exit code is the golden 14 and the message on standard error fits, so the test gets as far
// as comparing the listing, and the difference is all that can fail it.
TEST_F(MaintainerSettingsTest, TranscriptOfAChangedListingEndsWithALineDiff) {
  set("FAKE_ZIB_EXIT", "14");
  set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
  // The expected text differs from the tool's at three places: a carriage return after `zib-a`,
  // the case of the last letter in `zib-f`, and a further line without a line break at its end.
  write_bytes(golden_dir() / "list_empty.stdout", "zib-a\r\nzib-b\nzib-c\nzib-d\nzib-e\nzib-f\n");
  set("FAKE_ZIB_STDOUT_LIST", R"(zib-a\nzib-b\nzib-c\nzib-d\nzib-e\nzib-F\n\x1b[1mnew)");
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_list_empty"}, {{"GOLDEN_TRANSCRIPT", "1"}});
  EXPECT_EQ(run.status, 101);
  // Six expected lines stand against seven, hence `-1,6 +1,7`. The first lines would look alike
  // without the escaped `\r`. The text ends with the head of the failure report, which shows that
  // the diff closes the transcript.
  const std::string diff =
      "stderr: 9 bytes\n"
      "| No zibs.\n"
      "==== stdout against list_empty.stdout\n"
      "--- expected: list_empty.stdout\n"
      "+++ actual: stdout\n"
      "@@ -1,6 +1,7 @@\n"
      "-zib-a\\r\n"
      "+zib-a\n"
      " zib-b\n"
      " zib-c\n"
      " zib-d\n"
      " zib-e\n"
      "-zib-f\n"
      "+zib-F\n"
      "+\\x1b[1mnew\n"
      "\\ No newline at end of file\n"
      "\n"
      "thread 'golden_list_empty' (ID) panicked at ";
  EXPECT_NE(fixed(run.out).find(diff), std::string::npos) << run.out;
}

TEST_F(MaintainerSettingsTest, TranscriptShowsTheRunsBeforeAFailedFixtureStep) {
  set("FAKE_ZIB_EXIT", "14");
  set("FAKE_ZIB_STDERR_LIST", R"(No zibs.\n)");
  // The tool runs and exits with the golden code; the failure comes afterwards, when the fixture
  // wants to read the file to compare with. The transcript must show the run all the same.
  fs::remove(golden_dir() / "list_empty.stdout");
  const SuiteRun run =
      run_scratch_suite({"--exact", "golden_list_empty"}, {{"GOLDEN_TRANSCRIPT", "1"}});
  EXPECT_EQ(run.status, 101);
  const std::string out = fixed(run.out);
  const std::size_t block =
      out.find("==== child 1: '" + platform::path_text(default_zib_binary()) + "' list\n");
  const std::size_t report = out.find("\nthread 'golden_list_empty' (ID) panicked at ");
  const std::size_t message =
      out.find("Failed to read " + platform::path_text(golden_dir() / "list_empty.stdout"));
  ASSERT_NE(block, std::string::npos) << run.out;
  EXPECT_LT(block, report) << run.out;
  // The message has to begin the line right after the `panicked at` line. The match for `report`
  // begins with a line break, so the search for the end of that line starts one character later.
  EXPECT_EQ(message, out.find('\n', report + 1) + 1) << run.out;
  // Without the golden file there is nothing to compare the listing with, so no diff may appear.
  EXPECT_EQ(out.find("==== stdout against"), std::string::npos) << run.out;
}

// A transcript is meant for failures alone. Each way of showing output is run with and without it,
// and the two reports have to agree once `fixed` has replaced what differs between any two runs.
TEST_F(MaintainerSettingsTest, PassingRunsShowNothingMoreWithTheTranscript) {
  every_case_passes_with_code("0");
  for (const auto& entry : fs::directory_iterator(golden_dir())) {
    // Every golden code becomes 0, the code that the fake exits with, and below the listing
    // becomes empty, as no output is set for it. All nine cases pass in this way without a
    // blessing run.
    if (entry.path().extension() == ".exitcode") write_bytes(entry.path(), "0\n");
  }
  write_bytes(golden_dir() / "list_empty.stdout", "");
  // One thread keeps the tests in the same order in both runs, so the texts can be compared
  // directly. `--show-output` and `--no-capture` would both bring a stray transcript of a passing
  // test to light.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--test-threads", "1"},
        std::vector<std::string>{"--test-threads", "1", "--show-output"},
        std::vector<std::string>{"--test-threads", "1", "--no-capture"}}) {
    SCOPED_TRACE(options.back());
    const SuiteRun without = run_scratch_suite(shipped_suite(options));
    const SuiteRun with = run_scratch_suite(shipped_suite(options), {{"GOLDEN_TRANSCRIPT", "1"}});
    EXPECT_EQ(without.status, 0) << without.out;
    EXPECT_EQ(with.status, 0) << with.out;
    EXPECT_EQ(fixed(with.out), fixed(without.out));
    EXPECT_EQ(with.err, without.err);
  }
}

// Kills, when it goes, every process whose id one of the files holds, with its group: whatever a
// failed check leaves behind.
struct KillOnExit {
  // The files are named at the start but read only when the object goes, since the tools write
  // their ids in between. Tests declare it before their BackgroundRun, so it is destroyed after
  // it: the suite is gone first and can start no further tool while the leftovers are killed.
  std::vector<fs::path> id_files;
  ~KillOnExit() {
    for (const fs::path& file : id_files) {
      std::ifstream in(file);
      for (std::int64_t id = 0; in >> id;) selftest::kill_with_group(id);
    }
  }
};

// The suite runs under a program that sends the interrupt once the files named in
// `INTERRUPTING_SUITE_WHEN` are there. The tools ignore the request to end, so they have to be
// killed for the run to finish.
TEST_F(MaintainerSettingsTest, InterruptEndsTheToolsAndTheirJobsAndTheProgramAsCtrlCDoes) {
  // Run side by side, and one at a time: then the report's line of the test under way is still
  // open when the signal comes, and the line naming it must not be lost with the program.
  struct Case {
    const char* threads;
    // Whether both tools are running when the signal comes. If not, the second one's id file is
    // neither waited for nor read afterwards.
    bool both_start;
    const char* cut_off;
    const char* out;
  };
  // With one thread the tests go in the order of their names, so golden_list_empty hangs and
  // golden_setup does not start; it is not among the tests cut off then. The line of the running
  // test is still open, which is why the expected output ends with `... ` and no line break.
  const Case cases[] = {
      {"2", true, "2 tests did not finish: golden_list_empty, golden_setup", "\nrunning 2 tests\n"},
      {"1", false, "1 test did not finish: golden_list_empty",
       "\nrunning 2 tests\ntest golden_list_empty ... "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--test-threads ") + c.threads);
    const fs::path setup_id = tool_id_for("setup");
    const fs::path list_id = tool_id_for("list");
    // Ids of the round before would fulfil the condition for the signal at once, before the new
    // tools have started.
    fs::remove(setup_id);
    fs::remove(list_id);
    set("FAKE_ZIB_SLEEP", "forever");
    set("FAKE_ZIB_IGNORE_ENDING", "1");
    set("INTERRUPTING_SUITE_WHEN",
        c.both_start ? setup_id.string() + "|" + list_id.string() : list_id.string());
    const KillOnExit leftovers{{setup_id, list_id}};
    platform::ChildSpec spec;
    spec.program = INTERRUPTING_SUITE;
    spec.args = {"--test-threads", c.threads, "--exact", "golden_setup", "golden_list_empty"};
    const auto ending =
        platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
    ASSERT_TRUE(ending) << detailed(ending.error().error);
    if constexpr (selftest::kWindows) {
      // The exit code is kept as a signed number, in which this value is negative. Converting it
      // to an unsigned one lets it be compared with the constant in its usual spelling.
      constexpr std::uint32_t kControlCExit = 0xC000013A;
      EXPECT_EQ(static_cast<std::uint32_t>(ending->exit_code), kControlCExit);
    } else {
      EXPECT_EQ(ending->signal, 2);  // SIGINT
    }
    const std::string name = selftest::kWindows ? "Ctrl-C" : "SIGINT";
    // The comparison is with the whole of standard error, so the line that names the tests cut off
    // has to come once and with nothing else beside it.
    EXPECT_EQ(ending->err, "interrupted by " + name + ": " + c.cut_off + "\n");
    EXPECT_EQ(ending->out, c.out);
    for (const fs::path& file : {setup_id, list_id}) {
      if (!c.both_start && file == setup_id) continue;
      const std::int64_t tool = read_id(file);
      // The tool is not a child of this test, and the system may take a moment to remove it. So
      // its end is waited for with patience and not asked for once.
      EXPECT_TRUE(selftest::ends_within(tool, kEndPatience)) << tool;
    }
    EXPECT_EQ(homes_left(), 0);
  }
}

TEST_F(MaintainerSettingsTest, AnInterruptedBlessingRunBlessesOnlyWhatFinishedAsCtrlCDoes) {
  // The same end as Ctrl-C's on every system (on Windows, wine's): the nine and a case file cut
  // off bless nothing, the test that finished is blessed, and the summary comes last.
  every_case_passes_with_code("0");
  const fs::path setup_id = hanging_tool("setup");
  const fs::path hang_id = hanging_tool("hang");
  const fs::path log = scratch() / "results.log";
  set("FAKE_ZIB_IGNORE_ENDING", "1");
  // The case expects 3 and its tool hangs. If the enforced end were taken for a result, blessing
  // would rewrite this line, and the comparison with the same text at the end would fail.
  const std::string hangs = "  $ zib hang\n  exit 3\n";
  const fs::path cases = case_folder(scratch() / "cases", {{"hangs.case", hangs}});
  set("GOLDEN_BLESS", "1");
  set("GOLDEN_CASES", cases.string());
  // The signal comes once both tools run and the test that finishes is in the log.
  set("INTERRUPTING_SUITE_WHEN", setup_id.string() + "|" + hang_id.string() + "|" + log.string());
  const KillOnExit leftovers{{setup_id, hang_id}};
  platform::ChildSpec spec;
  spec.program = INTERRUPTING_SUITE;
  // Three threads for three tests: two of them hang, so with fewer threads golden_unknown_cmd
  // might get no turn, its line would not reach the log and the signal would not come.
  spec.args = {"--test-threads",     "3",           "--logfile",
               log.string(),         "--exact",     "golden_setup",
               "golden_unknown_cmd", "golden_hangs"};
  const auto ending =
      platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  const std::string name = selftest::kWindows ? "Ctrl-C" : "SIGINT";
  // The order counts: the interruption is told first and the summary of blessing closes the
  // output. golden_unknown_cmd alone had finished, so its change from 19 to 0 is the only one.
  EXPECT_EQ(ending->err, "interrupted by " + name +
                             ": 2 tests did not finish: golden_hangs, golden_setup\n"
                             "golden files changed by blessing:\n  " +
                             platform::path_text(golden_dir() / "unknown_cmd.exitcode") +
                             ": 19 -> 0\n");
  EXPECT_EQ(read_bytes(log), "ok golden_unknown_cmd\n");
  EXPECT_EQ(exit_code_file("setup"), "16\n");
  EXPECT_EQ(exit_code_file("unknown_cmd"), "0\n");
  EXPECT_EQ(read_bytes(cases / "hangs.case"), hangs);
  for (const fs::path& file : {setup_id, hang_id}) {
    EXPECT_TRUE(selftest::ends_within(read_id(file), kEndPatience)) << file;
  }
  EXPECT_EQ(homes_left(), 0);
}

#ifndef _WIN32
// Waits until `done` answers true, for half a minute at the most.
template <typename Done>
void wait_until(const Done& done) {
  // Asks again every 5 ms. It returns in the same way when the time has run out and reports
  // nothing, so the callers check afterwards whether what they waited for has come.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A program started by a shell that writes the program's process id into a file first (the shell
// execs the program), on a thread of this test, so that the test can signal it while it runs. A
// run that never ends is stopped after a minute; one still running when this goes is killed.
class BackgroundRun {
 public:
  // After `-c` and the script, bash takes the next argument as `$0`, here the id file, and the
  // rest as `$@`, here the program and its arguments. `exec` replaces the shell within the same
  // process, so the `$$` written before it is also the program's id. `prelude` is run by the shell
  // before that and has to bring its own `;`, as in `trap '' INT;`.
  BackgroundRun(const fs::path& pid_file, const std::string& program,
                const std::vector<std::string>& arguments, const std::string& prelude = {})
      : pid_file_(pid_file) {
    // An id file from an earlier run would be taken for this one's, and the signal would go to a
    // process long gone. It has to be removed before the thread starts the shell.
    fs::remove(pid_file_);
    platform::ChildSpec spec;
    spec.program = "bash";
    // No core file from SIGQUIT.
    spec.args = {"-c", "ulimit -c 0; " + prelude + " echo $$ > \"$0\"; exec \"$@\"",
                 pid_file_.string(), program};
    spec.args.insert(spec.args.end(), arguments.begin(), arguments.end());
    // `spec` is copied into the thread, as the constructor's own ends with it. The result is
    // written into this object by the thread, so it may be read only after the join in `ending()`.
    thread_ = std::jthread([this, spec] {
      run_ = platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
    });
  }
  // The thread holds a pointer to this object, so the object must stay where it is. Deleting the
  // copy operations also leaves the class without move operations.
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun() {
    // The thread is still joinable if the test left early, say through a failed ASSERT, without
    // calling `ending()`. The program is killed then, so that the join in the thread's destructor
    // need not wait for the limit of a minute.
    if (thread_.joinable()) selftest::kill_process(pid());
  }

  // Waits for the shell to write the file, so it can be called right after construction. A result
  // that is not positive means that no id came.
  std::int64_t pid() const { return selftest::wait_for_id(pid_file_); }
  void send(int signal_number) const {
    // The check for a positive id matters: `kill` with 0 signals the caller's whole process group,
    // and with -1 every process that it may signal, the test among them.
    if (const std::int64_t id = pid(); id > 0) ::kill(static_cast<pid_t>(id), signal_number);
  }
  /// Waits for the end of the run; how it ended, or why it could not be run.
  const Result<platform::FinishedChild, platform::ChildError>& ending() {
    // The join makes the result written by the thread visible here. A second call finds nothing
    // left to join and returns the same result; the reference is valid as long as this object is.
    if (thread_.joinable()) thread_.join();
    return *run_;
  }

 private:
  fs::path pid_file_;
  // Empty until the run has ended, as the result type is filled by the thread and not by the
  // constructor.
  std::optional<Result<platform::FinishedChild, platform::ChildError>> run_;
  // Declared last, so it is destroyed first: its destructor joins the thread while `run_`, which
  // the thread writes, still exists.
  std::jthread thread_;
};

// Gives the name that the suite prints after `interrupted by`, so the expected text can be built
// from the number that was sent. A signal without a name here is shown by its number.
std::string signal_text(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    default:
      return std::to_string(signal_number);
  }
}

TEST_F(MaintainerSettingsTest, EndingSignalsStopTheToolsRemoveTheHomesAndNameTheTestsCutOff) {
  const fs::path setup_id = tool_id_for("setup");
  const fs::path list_id = tool_id_for("list");
  set("FAKE_ZIB_SLEEP", "forever");
  // Eight rounds: four signals, each with tools that end on it and tools that ignore it. The
  // visible outcome has to be the same in both cases.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A tool that ignores the signal is ended by the kill that follows it.
    for (const bool tool_ignores : {false, true}) {
      SCOPED_TRACE(signal_text(signal_number) + (tool_ignores ? ", ignored by the tools" : ""));
      set("FAKE_ZIB_IGNORE_ENDING", tool_ignores ? "1" : "0");
      // The waits below must see the ids of this round's tools, so those of the round before are
      // removed first.
      fs::remove(setup_id);
      fs::remove(list_id);
      const KillOnExit leftovers{{setup_id, list_id}};
      BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
                          {"--test-threads", "2", "--exact", "golden_setup", "golden_list_empty"});
      // Waiting for both ids makes sure that both tests are under way when the signal is sent;
      // only then can the message name the two.
      const std::int64_t tools[] = {selftest::wait_for_id(setup_id),
                                    selftest::wait_for_id(list_id)};
      ASSERT_GT(tools[0], 0);
      ASSERT_GT(tools[1], 0);
      suite.send(signal_number);
      const auto& ending = suite.ending();
      ASSERT_TRUE(ending) << detailed(ending.error().error);
      // The program has to die of the signal itself and not exit with a code of its own, so
      // whoever started it can see that it was interrupted and by what.
      EXPECT_EQ(ending->signal, signal_number);
      EXPECT_EQ(ending->err, "interrupted by " + signal_text(signal_number) +
                                 ": 2 tests did not finish: golden_list_empty, golden_setup\n");
      // Neither result is reported: they did not fail on their own.
      EXPECT_EQ(ending->out, "\nrunning 2 tests\n");
      for (const std::int64_t tool : tools) {
        EXPECT_TRUE(selftest::ends_within(tool, kEndPatience)) << tool;
        // The end of the tool is not enough: its process group must be empty too, or something the
        // tool started would live on.
        EXPECT_FALSE(selftest::group_alive(tool)) << tool;
      }
      EXPECT_EQ(homes_left(), 0);
    }
  }
}

// An interruption normally removes the homes. With `always` they stay, and as the tests have no
// report of their own in which to name them, the lines go to standard error.
TEST_F(MaintainerSettingsTest, KeptHomesOfTheTestsCutOffAreNamed) {
  const fs::path setup_id = tool_id_for("setup");
  const fs::path list_id = tool_id_for("list");
  set("FAKE_ZIB_SLEEP", "forever");
  set("GOLDEN_KEEP_HOME", "always");
  const KillOnExit leftovers{{setup_id, list_id}};
  BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
                      {"--test-threads", "2", "--exact", "golden_setup", "golden_list_empty"});
  ASSERT_GT(selftest::wait_for_id(setup_id), 0);
  ASSERT_GT(selftest::wait_for_id(list_id), 0);
  suite.send(SIGTERM);
  const auto& ending = suite.ending();
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  const std::string err(ending->err);
  const std::vector<fs::path> kept = homes();
  // Both tests were cut off, so there are two homes. The loop below could not notice one too few,
  // hence the stop here.
  ASSERT_EQ(kept.size(), 2U) << err;
  for (const fs::path& home : kept) {
    const std::string line = "kept home folder: " + platform::path_text(home) + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
  // The two homes may be named in either order, but the line about the interruption has to be the
  // last.
  EXPECT_TRUE(err.ends_with(
      "interrupted by SIGTERM: 2 tests did not finish: golden_list_empty, golden_setup\n"))
      << err;
  remove_homes();
}

// The shell ignores SIGINT before its `exec`, and an ignored signal stays ignored in the program
// that takes its place. The suite must respect that, as it does for a job started in the
// background, and not install a handler of its own.
TEST_F(MaintainerSettingsTest, ASignalIgnoredAtTheStartLeavesTheRunToItsEnd) {
  record_ids();
  set("FAKE_ZIB_EXIT", "16");
  set("FAKE_ZIB_STDERR_SETUP", R"(READY:testid\n)");
  set("FAKE_ZIB_MAKE_READY_SETUP", "file");
  set("FAKE_ZIB_SLEEP", "0.3");
  const KillOnExit leftovers{{tool_id_file()}};
  BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH, {"--exact", "golden_setup"},
                      "trap '' INT;");
  // The tool sleeps for 0.3 s after its start, so a signal sent once its id is there falls into
  // the middle of the run.
  ASSERT_GT(selftest::wait_for_id(tool_id_file()), 0);
  suite.send(SIGINT);
  const auto& ending = suite.ending();
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  // Zero says that no signal ended the program. It finished with success, and nothing about an
  // interruption was written.
  EXPECT_EQ(ending->signal, 0);
  EXPECT_EQ(ending->exit_code, 0) << ending->out;
  EXPECT_NE(ending->out.find("test golden_setup ... ok\n"), std::string::npos) << ending->out;
  EXPECT_EQ(ending->err, "");
}

// The report file has to be complete even though the run is not: one test that passed, two that
// were cut off, and a document that is properly closed.
TEST_F(MaintainerSettingsTest, JunitFileOfAnInterruptedRunHoldsTheFinishedAndTheCutOffTests) {
  set("FAKE_ZIB_EXIT_FOOBAR", "19");
  set("FAKE_ZIB_STDERR_FOOBAR", R"(unknown command foobar\nUsage: zib\n)");
  const fs::path setup_id = hanging_tool("setup");
  const fs::path list_id = hanging_tool("list");
  const fs::path junit = scratch() / "report.xml";
  const fs::path log = scratch() / "results.log";
  set("GOLDEN_TEST_JUNIT_PATH", junit.string());
  const KillOnExit leftovers{{setup_id, list_id}};
  BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
                      {"--test-threads", "3", "--logfile", log.string(), "--exact", "golden_setup",
                       "golden_list_empty", "golden_unknown_cmd"});
  ASSERT_GT(selftest::wait_for_id(setup_id), 0);
  ASSERT_GT(selftest::wait_for_id(list_id), 0);
  // The finished test is reported before the signal comes.
  wait_until([&log] { return !read_bytes(log).empty(); });
  // If the wait ran out, the log is not what the rest relies on, so the test stops here instead of
  // sending the signal too early.
  ASSERT_EQ(read_bytes(log), "ok golden_unknown_cmd\n");
  suite.send(SIGTERM);
  const auto& ending = suite.ending();
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  EXPECT_EQ(ending->signal, SIGTERM);
  // The times differ in every run, so each is replaced by `T` before the whole document is
  // compared.
  const std::string document =
      std::regex_replace(read_bytes(junit), std::regex(R"re(time="[0-9.]+")re"), R"(time="T")");
  // The finished test comes first and the two cut off follow in the order of their names. They
  // count as errors and not as failures, because no check of theirs went wrong: 3 tests, 2 errors,
  // 0 failures.
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
            "package=\"test\" id=\"0\" errors=\"2\" failures=\"0\" tests=\"3\" skipped=\"0\" >"
            "<testcase classname=\"integration\" name=\"golden_unknown_cmd\" time=\"T\"/>"
            "<testcase classname=\"integration\" name=\"golden_list_empty\" time=\"T\">"
            "<error message=\"interrupted by SIGTERM\" type=\"interrupted\"/></testcase>"
            "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\">"
            "<error message=\"interrupted by SIGTERM\" type=\"interrupted\"/></testcase>"
            "<system-out/><system-err/></testsuite></testsuites>\n");
  EXPECT_EQ(read_bytes(log), "ok golden_unknown_cmd\n");
  EXPECT_EQ(homes_left(), 0);
  // A reader of the format accepts it.
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) {
    // All checks above have been made by now. Only the validation against the schema is left out
    // where the tool for it is not installed.
    GTEST_SKIP() << "xmllint is not installed";
  }
  const fs::path schema = fs::path(selftest::kSourceRoot) / "selftest/consumers/junit.xsd";
  platform::ChildSpec check;
  check.program = "xmllint";
  // `--noout` keeps xmllint from printing the document. Its exit code is 0 only if the document
  // fits the schema, and its standard error then tells what does not.
  check.args = {"--noout", "--schema", schema.string(), junit.string()};
  const auto checked = platform::run_child(check);
  ASSERT_TRUE(checked) << detailed(checked.error().error);
  EXPECT_EQ(checked->exit_code, 0) << checked->err;
}

TEST_F(MaintainerSettingsTest, AnInterruptedBlessingRunBlessesOnlyTheTestsThatFinished) {
  // The tests cut off end by the suite's own stop of their tools, which is no exit code of the
  // tool's: neither a golden file nor a case file takes it. The tests that finished are blessed,
  // and the summary still ends the run.
  every_case_passes_with_code("0");
  const fs::path setup_id = hanging_tool("setup");
  const fs::path list_id = hanging_tool("list");
  const fs::path hang_id = hanging_tool("hang");
  // This case finishes, and its code 7 is to become 0. Both texts have 28 bytes, so the summary
  // below says `28 bytes -> 28 bytes` for a file that did change.
  const std::string done = "  $ zib stop --all\n  exit 7\n";
  const std::string hangs = "  $ zib hang\n  exit 3\n";
  const fs::path log = scratch() / "results.log";
  // A tool that ignores the signal ends by the kill that follows it.
  for (const bool tool_ignores : {false, true}) {
    SCOPED_TRACE(tool_ignores ? "tools that ignore the signal" : "tools ended by the signal");
    set("FAKE_ZIB_IGNORE_ENDING", tool_ignores ? "1" : "0");
    // The first round blesses unknown_cmd from 19 to 0. Without fresh files the second would have
    // nothing to change there, and its summary would lack a line.
    selftest::fresh_fake_golden_files();
    const std::vector<std::string> golden_before = golden_file_names();
    const fs::path cases =
        case_folder(scratch() / "cases", {{"done.case", done}, {"hangs.case", hangs}});
    // The log goes as well as the ids: two lines left from the round before would end the wait for
    // finished tests at once.
    for (const fs::path& file : {setup_id, list_id, hang_id, log}) fs::remove(file);
    const KillOnExit leftovers{{setup_id, list_id, hang_id}};
    set("GOLDEN_BLESS", "1");
    set("GOLDEN_CASES", cases.string());
    // Five threads for five tests, since three of them hang; the two that finish need threads of
    // their own to be done before the signal.
    BackgroundRun suite(
        scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
        {"--test-threads", "5", "--logfile", log.string(), "--exact", "golden_setup",
         "golden_list_empty", "golden_unknown_cmd", "golden_done", "golden_hangs"});
    for (const fs::path& file : {setup_id, list_id, hang_id}) {
      ASSERT_GT(selftest::wait_for_id(file), 0) << file;
    }
    // The tests that finish are reported before the signal comes.
    wait_until([&log] {
      const std::string lines = read_bytes(log);
      return std::count(lines.begin(), lines.end(), '\n') >= 2;
    });
    const std::string results = read_bytes(log);
    // The two tests that finish run side by side, so either may be logged first.
    EXPECT_TRUE(results == "ok golden_done\nok golden_unknown_cmd\n" ||
                results == "ok golden_unknown_cmd\nok golden_done\n")
        << results;
    suite.send(SIGINT);
    const auto& ending = suite.ending();
    ASSERT_TRUE(ending) << detailed(ending.error().error);
    EXPECT_EQ(ending->signal, SIGINT);
    std::vector<std::string> changed = {
        "  " + platform::path_text(golden_dir() / "unknown_cmd.exitcode") + ": 19 -> 0\n",
        "  " + platform::path_text(cases / "done.case") + ": " + std::to_string(done.size()) +
            " bytes -> " + std::to_string(done.size()) + " bytes\n"};
    // The summary is sorted by path, and which of the two folders sorts first depends on where
    // they lie. Sorting the expected lines gives the same order without knowing it.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(ending->err,
              "interrupted by SIGINT: 3 tests did not finish: golden_hangs, golden_list_empty, "
              "golden_setup\ngolden files changed by blessing:\n" +
                  changed[0] + changed[1]);
    EXPECT_EQ(exit_code_file("setup"), "16\n");
    EXPECT_EQ(exit_code_file("list_empty"), "14\n");
    EXPECT_EQ(exit_code_file("unknown_cmd"), "0\n");
    EXPECT_EQ(read_bytes(cases / "hangs.case"), hangs);
    EXPECT_EQ(read_bytes(cases / "done.case"), "  $ zib stop --all\n  exit 0\n");
    EXPECT_EQ(golden_file_names(), golden_before);  // nothing left beside them
    EXPECT_EQ(files_in(cases), 2U);
    EXPECT_EQ(homes_left(), 0);
  }
}

TEST_F(MaintainerSettingsTest, AJunitPathThatStopsBeingAFileDuringTheRunIsLeftAsItIs) {
  // What takes the JUnit file's place while the tests run is refused when the run ends, as it is
  // at the start: the file is never put in its place.
  const char* const kinds[] = {"fifo", "link", "folder", "device"};
  // The sequence matters: the suite starts with the path free, the tool writes its id, the helper
  // thread then puts something in the report's place, and the tool's sleep of 0.5 s gives it the
  // time to do so before the run ends.
  const fs::path tool_id = scratch() / "tool.id";
  set("FAKE_ZIB_PID", tool_id.string());
  set("FAKE_ZIB_SLEEP", "0.5");
  set("FAKE_ZIB_EXIT", "19");
  set("FAKE_ZIB_STDERR_FOOBAR", R"(unknown command foobar\nUsage: zib\n)");
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const fs::path folder = scratch() / (std::string("junit.") + kind);
    fs::create_directories(folder);
    const fs::path junit = folder / "report.xml";
    fs::remove(tool_id);
    const KillOnExit leftovers{{tool_id}};
    bool made = true;
    // Works beside the run, which blocks this thread. If no tool starts it changes nothing and
    // leaves `made` true, and the checks below then fail.
    std::jthread swap([&] {
      if (selftest::wait_for_id(tool_id) <= 0) return;
      const std::string k = kind;
      if (k == "fifo") made = ::mkfifo(junit.c_str(), 0600) == 0;
      // The link points to nothing that exists. It has to be refused for being a link, and must be
      // neither followed nor replaced.
      if (k == "link") made = ::symlink("elsewhere", junit.c_str()) == 0;
      if (k == "folder") made = ::mkdir(junit.c_str(), 0700) == 0;
      if (k == "device") made = ::mknod(junit.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    });
    const SuiteRun run = run_scratch_suite({"--exact", "golden_unknown_cmd"},
                                           {{"GOLDEN_TEST_JUNIT_PATH", junit.string()}});
    // `made` is written by the helper thread, so it may be read only after the join.
    swap.join();
    if (!made) {
      EXPECT_EQ(std::string(kind), "device") << "cannot make " << kind;
      continue;  // only a superuser makes a device node
    }
    // The case itself passes, as 19 is its golden code; the status comes from the report that
    // could not be written.
    EXPECT_EQ(run.status, 101);
    const std::string what = std::string(kind) == "fifo"     ? "a FIFO"
                             : std::string(kind) == "link"   ? "a symbolic link"
                             : std::string(kind) == "device" ? "a character device"
                                                             : "";
    // For a folder the system's own error text is expected, which the helpers supply. For the
    // other kinds the suite names what it found, under the code for an invalid argument.
    const std::string detail =
        "at path \"" + junit.string() + "\": " +
        (what.empty() ? selftest::folder_as_file_text() + " (os error " +
                            std::to_string(selftest::kFolderAsFileCode) + ", kind " +
                            selftest::kFolderAsFileKind + ")"
                      : "it is " + what + ", not a regular file (os error " +
                            std::to_string(EINVAL) + ", kind invalid input)");
    EXPECT_EQ(run.err, "error: io error when listing tests: " + detail + "\n");
    struct stat status {};
    // `lstat` looks at the entry itself. `stat` would follow the link and fail, as its target does
    // not exist.
    ASSERT_EQ(::lstat(junit.c_str(), &status), 0);
    const std::string k = kind;
    EXPECT_TRUE(k == "fifo"     ? S_ISFIFO(status.st_mode)
                : k == "link"   ? S_ISLNK(status.st_mode)
                : k == "folder" ? S_ISDIR(status.st_mode)
                                : S_ISCHR(status.st_mode));
    EXPECT_EQ(files_in(folder), 1U);  // no temporary left beside it
    if (k == "folder") {
      EXPECT_TRUE(fs::is_empty(junit));
    }
  }
}

TEST_F(MaintainerSettingsTest, JsonReportOfAnInterruptedRunEndsWithTheCutOffTestsAndTheSuite) {
  set("FAKE_ZIB_EXIT_FOOBAR", "19");
  set("FAKE_ZIB_STDERR_FOOBAR", R"(unknown command foobar\nUsage: zib\n)");
  const fs::path setup_id = hanging_tool("setup");
  const fs::path list_id = hanging_tool("list");
  set("GOLDEN_TEST_UNSTABLE", "1");
  // The report goes to a file, so that the test sees the finished test's line before the signal.
  const fs::path report = scratch() / "report.json";
  const KillOnExit leftovers{{setup_id, list_id}};
  // The prelude turns the shell's standard output to the file, and the program that replaces the
  // shell inherits it. The report can so be read while the suite runs, which the captured output
  // does not allow.
  BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
                      {"-Z", "unstable-options", "--format", "json", "--test-threads", "3",
                       "--exact", "golden_setup", "golden_list_empty", "golden_unknown_cmd"},
                      "exec > \"" + report.string() + "\";");
  ASSERT_GT(selftest::wait_for_id(setup_id), 0);
  ASSERT_GT(selftest::wait_for_id(list_id), 0);
  const std::string finished = R"({ "type": "test", "name": "golden_unknown_cmd", "event": "ok" })";
  // The finished test's line has to be in the file before the signal is sent, or that test might
  // count among those cut off.
  wait_until([&] { return read_bytes(report).find(finished) != std::string::npos; });
  suite.send(SIGTERM);
  const auto& ending = suite.ending();
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  EXPECT_EQ(ending->signal, SIGTERM);
  const std::string lines = std::regex_replace(
      read_bytes(report), std::regex(R"re("exec_time": [0-9.]+)re"), R"("exec_time": T)");
  // The tests cut off are reported as failed, with the signal as the reason, and the line of the
  // suite closes the report. The counts add up: 1 passed and 2 failed are the 3 announced, and 6
  // others were filtered out.
  EXPECT_EQ(lines,
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_list_empty\" }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_setup\" }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_unknown_cmd\" }\n" +
                finished +
                "\n"
                "{ \"type\": \"test\", \"name\": \"golden_list_empty\", \"event\": \"failed\", "
                "\"reason\": \"interrupted by SIGTERM\" }\n"
                "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", "
                "\"reason\": \"interrupted by SIGTERM\" }\n"
                "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
                "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 6, \"exec_time\": T, "
                "\"reason\": \"interrupted by SIGTERM\" }\n");
  EXPECT_EQ(homes_left(), 0);
}

TEST_F(MaintainerSettingsTest, NoToolOutlivesASignalThatComesWhileToolsStart) {
  // Every test starts its tool at once, and the signal comes at a different moment of the starts
  // each time.
  const fs::path pids = stubborn_tools();
  const KillOnExit leftovers{{pids}};
  // The delay grows by 2 ms with each attempt, from 0 to 46 ms, so the signal meets the suite
  // before, during and after the start of its nine tools.
  for (int attempt = 0; attempt < 24; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    {
      BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH, {"--test-threads", "9"});
      ASSERT_GT(suite.pid(), 0);
      std::this_thread::sleep_for(std::chrono::microseconds(2000 * attempt));
      suite.send(SIGINT);
      const auto& ending = suite.ending();
      ASSERT_TRUE(ending) << detailed(ending.error().error);
      EXPECT_EQ(ending->signal, SIGINT) << ending->err;
    }
    // A tool that escaped the stop would still be running once it has written its id.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The log is not cleared between the attempts, so the tools of earlier ones are looked at
    // again. It may also be empty, when the signal came before any tool had started.
    for (const std::int64_t tool : read_ids(pids)) {
      EXPECT_TRUE(selftest::ends_within(tool, kEndPatience)) << tool;
    }
    EXPECT_EQ(homes_left(), 0);
    // A home left by one attempt is reported once and then removed, so it does not count against
    // the next attempt too.
    remove_homes();
  }
}

// The suite looks for processes that outlived their tools when its tests are over. The signal is
// aimed at that moment, while the daemon goes on starting children, and neither the daemon nor a
// child may escape.
TEST_F(MaintainerSettingsTest, ASignalDuringTheEndOfRunSweepStillStopsTheDaemon) {
  every_case_passes_with_code("0");
  write_bytes(golden_dir() / "stop_all.exitcode", "0\n");
  record_ids();
  const fs::path children = scratch() / "children.id";
  set("FAKE_ZIB_SPAWN_STOP", "daemon");
  set("FAKE_ZIB_DAEMON_FORKS", "1000");
  set("FAKE_ZIB_DAEMON_CHILDREN", children.string());
  const KillOnExit leftovers{{spawned_id_file(), children}};
  for (int attempt = 0; attempt < 6; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    fs::remove(children);
    fs::remove(spawned_id_file());
    BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH, {"--exact", "golden_stop_all"});
    const std::int64_t daemon = selftest::wait_for_id(spawned_id_file());
    ASSERT_GT(daemon, 0);
    // The tool has ended by now or very soon; the sweep follows the run.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    suite.send(SIGTERM);
    const auto& ending = suite.ending();
    ASSERT_TRUE(ending) << detailed(ending.error().error);
    // Both ends are right: by the signal, or with success if the run was over before the signal
    // arrived. What follows has to hold for either.
    EXPECT_TRUE(ending->signal == SIGTERM || ending->exit_code == 0) << ending->err;
    EXPECT_TRUE(selftest::ends_within(daemon, kEndPatience));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The short pause before this gives a child that was just being started the time to write its
    // id, so that it is checked as well.
    for (const std::int64_t child : read_ids(children)) {
      EXPECT_TRUE(selftest::ends_within(child, kEndPatience)) << child;
    }
    EXPECT_EQ(homes_left(), 0);
    remove_homes();
  }
}

// There is no tool to stop here, so the suite can only wait for its tests. Of the three tests two
// are under way on the two threads; the third has not started and is not named.
TEST_F(MaintainerSettingsTest, ATestStuckOutsideItsToolHoldsTheEndOnlyForTheGrace) {
  // table_suite's tests sleep in the runner's own process, not in a tool.
  set("TABLE_SUITE_TESTS", "3");
  set("TABLE_SUITE_SLEEP_MS", "60000");
  BackgroundRun suite(scratch() / "suite.id", selftest::kTableSuiteProgram,
                      {"--test-threads", "2"});
  ASSERT_GT(suite.pid(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both tests under way
  const auto signalled = std::chrono::steady_clock::now();
  suite.send(SIGHUP);
  const auto& ending = suite.ending();
  const auto took = std::chrono::steady_clock::now() - signalled;
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  EXPECT_EQ(ending->signal, SIGHUP);
  EXPECT_EQ(ending->err,
            "interrupted by SIGHUP: 2 tests did not finish: table_00000, table_00001\n");
  // The lower bound shows that the tests were given time to finish, the upper one that the suite
  // did not wait out their sleep of 60 s.
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(MaintainerSettingsTest, ASecondSignalDuringTheGraceEndsTheProgramAtOnce) {
  set("TABLE_SUITE_TESTS", "3");
  set("TABLE_SUITE_SLEEP_MS", "60000");
  BackgroundRun suite(scratch() / "suite.id", selftest::kTableSuiteProgram,
                      {"--test-threads", "2"});
  ASSERT_GT(suite.pid(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto signalled = std::chrono::steady_clock::now();
  suite.send(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  suite.send(SIGTERM);
  const auto& ending = suite.ending();
  const auto took = std::chrono::steady_clock::now() - signalled;
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  // The second signal is the one that ends the program, and nothing is written about tests cut
  // off. The bound of 1.5 s lies below the 1.9 s that a full grace takes at the least, so the wait
  // was really cut short.
  EXPECT_EQ(ending->signal, SIGTERM);
  EXPECT_EQ(ending->err, "");
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST_F(MaintainerSettingsTest, ASecondSignalStillStopsEveryTool) {
  const fs::path pids = stubborn_tools();
  const KillOnExit leftovers{{pids}};
  {
    BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH,
                        {"--test-threads", "2", "--exact", "golden_setup", "golden_list_empty"});
    // Both ids must be in the log before the signals are sent, as the test is about tools that
    // already run. The size is checked again after the run.
    wait_until([&pids] { return read_ids(pids).size() >= 2; });
    suite.send(SIGINT);
    suite.send(SIGTERM);
    const auto& ending = suite.ending();
    ASSERT_TRUE(ending) << detailed(ending.error().error);
    // The signals follow each other at once, so either may be the one that ends the program. What
    // counts is that the tools, which ignore both, are gone.
    EXPECT_TRUE(ending->signal == SIGINT || ending->signal == SIGTERM)
        << ending->signal << ", exit code " << ending->exit_code << ":\n"
        << ending->err;
  }
  const std::vector<std::int64_t> tools = read_ids(pids);
  EXPECT_EQ(tools.size(), 2U);
  for (const std::int64_t tool : tools) EXPECT_TRUE(selftest::ends_within(tool, kEndPatience));
  remove_homes();  // an immediate end may leave a home
}
#endif

// The command line of a daemon that the fake forked from `zib ARGUMENTS`, as the report of the
// stopped processes shows it: the tool's path in single quotes, as it holds a space.
std::string daemon_command(std::string_view arguments) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string command(1, '\'');
  command += platform::path_text(default_zib_binary());
  command += "' ";
  // For the arguments `setup testid` the result is the quoted path, a space and `setup testid`.
  // The caller adds the process id in front and the line break behind.
  command += arguments;
  return command;
}

struct DaemonCase {
  const char* name;
  // Children the daemon starts, one every 10 ms, while the suite runs and while it is stopped.
  const char* forks;
};

TEST_F(MaintainerSettingsTest, DaemonsOutOfTheirGroupsEndWithTheRunAndAreNamed) {
  const DaemonCase cases[] = {{"a daemon that ignores SIGTERM", "0"},
                              {"a daemon that keeps forking", "1000"}};
  for (const DaemonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rows share one fake daemon; the one with forks has no counterpart on Windows.
    if (selftest::kWindows && std::string_view(c.forks) != "0") continue;  // a POSIX daemon's
    record_ids();
    every_case_passes_with_code("0");
    write_bytes(golden_dir() / "stop_all.exitcode", "0\n");
    const fs::path children = scratch() / "children.id";
    fs::remove(children);
    fs::remove(spawned_id_file());
    set("FAKE_ZIB_SPAWN_STOP", "daemon");
    set("FAKE_ZIB_DAEMON_FORKS", c.forks);
    set("FAKE_ZIB_DAEMON_CHILDREN", children.string());
    set("FAKE_ZIB_SLEEP_STOP", "0.3");  // the daemon forks while the suite runs
    // The case passes and the run succeeds: leftovers are stopped and named, but by default they
    // are no failure.
    const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::int64_t daemon = read_id(spawned_id_file());
    ASSERT_GT(daemon, 0);
    // The ids are read after the run, so they include children that were started while the daemon
    // was being stopped.
    const std::vector<std::int64_t> forked = read_ids(children);
    if constexpr (selftest::kWindows) {
      // Its job held it, although it asked to leave: gone with the job, nothing to report.
      EXPECT_TRUE(selftest::ends_within(daemon, kEndPatience));
      EXPECT_EQ(run.err, "");
      if (selftest::process_alive(daemon)) selftest::kill_process(daemon);
      continue;
    }
    // Stopped and reaped before the suite ended: gone at once.
    EXPECT_FALSE(selftest::process_alive(daemon));
    for (const std::int64_t child : forked) EXPECT_FALSE(selftest::process_alive(child)) << child;
    // Only when it is still there: with the group that its children share.
    if (selftest::process_alive(daemon)) selftest::kill_with_group(daemon);
    const std::string named =
        "  pid " + std::to_string(daemon) + ": " + daemon_command("stop --all") + "\n";
    if (std::string_view(c.forks) == "0") {
      // Without forks the daemon is the one leftover, so the whole text can be compared. With them
      // the number is not known beforehand, and the parts are checked one by one below.
      EXPECT_EQ(run.err, "stopped 1 process that outlived its tool:\n" + named);
      continue;
    }
    // The children the daemon starts while it is being stopped are stopped too.
    const std::regex head("^stopped ([0-9]+) processes that outlived their tools:\n");
    std::smatch count;
    EXPECT_TRUE(std::regex_search(run.err, count, head)) << run.err;
    // A failed EXPECT does not end the test, and without a match there is no number to convert;
    // `std::stoul` would throw on the empty text.
    if (!count.empty()) {
      // At least the daemon and each child that wrote its id must be counted: three recorded
      // children ask for 4 or more. There may be further ones that were stopped before they wrote
      // theirs.
      EXPECT_GE(std::stoul(count[1]), forked.size() + 1) << run.err;
    }
    EXPECT_NE(run.err.find("\n" + named), std::string::npos) << run.err;
  }
}

// The same leftover is met with three values of the setting: `fail` turns it into a failure of the
// test, `note` names it and lets the test pass, and any other value is refused.
TEST_F(MaintainerSettingsTest, WithLeaksFailADaemonFailsTheTestWhoseToolStartedIt) {
  if constexpr (selftest::kWindows) GTEST_SKIP() << "a job holds every process a tool starts";
  record_ids();
  every_case_passes_with_code("0");
  write_bytes(golden_dir() / "stop_all.exitcode", "0\n");
  fs::remove(spawned_id_file());
  set("FAKE_ZIB_SPAWN_STOP", "daemon");
  set("GOLDEN_LEAKS", "fail");
  const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"});
  EXPECT_EQ(run.status, 101) << run.out;
  const std::int64_t daemon = read_id(spawned_id_file());
  ASSERT_GT(daemon, 0);
  EXPECT_FALSE(selftest::process_alive(daemon));
  // Reached with a living daemon only if the check above failed. It keeps the daemon from
  // outliving this test as well.
  if (selftest::process_alive(daemon)) selftest::kill_with_group(daemon);
  EXPECT_NE(run.out.find("test golden_stop_all ... FAILED"), std::string::npos) << run.out;
  // The report stands in the output of the test that started the daemon, not in that of the run,
  // and ends with the setting that made it a failure.
  EXPECT_NE(
      run.out.find("stopped 1 process that outlived its tool:\n  pid " + std::to_string(daemon) +
                   ": " + daemon_command("stop --all") + "\n(GOLDEN_LEAKS=fail)\n"),
      std::string::npos)
      << run.out;
  // Stopped with the test: nothing is left for the run's end to name.
  EXPECT_EQ(run.err, "");
  // The default, and a value that is not one of the two.
  set("GOLDEN_LEAKS", "note");
  // The id of the first daemon is removed before another run starts a second one.
  fs::remove(spawned_id_file());
  const SuiteRun noted = run_scratch_suite({"golden_stop_all", "--exact"});
  EXPECT_EQ(noted.status, 0) << noted.out;
  EXPECT_NE(noted.err.find("stopped 1 process that outlived its tool:\n"), std::string::npos)
      << noted.err;
  set("GOLDEN_LEAKS", "yes");
  const SuiteRun refused = run_scratch_suite({"golden_stop_all", "--exact"});
  EXPECT_EQ(refused.status, 101);
  EXPECT_NE(refused.err.find("GOLDEN_LEAKS is `yes`, should be `fail`"), std::string::npos)
      << refused.err;
}

TEST_F(MaintainerSettingsTest, RunWithoutLeftoversSaysNothingOfThem) {
  every_case_passes_with_code("0");
  write_bytes(golden_dir() / "stop_all.exitcode", "0\n");
  set("FAKE_ZIB_SPAWN_STOP", "detached");  // in the tool's group: stopped with it, unnamed
  // Counterpart of the tests with a daemon: a process that stays in the tool's group is stopped
  // together with the tool, so the sweep at the end finds nothing and standard error stays empty.
  const SuiteRun run = run_scratch_suite({"golden_stop_all", "--exact"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(MaintainerSettingsTest, InterruptStopsADaemonAndNamesIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no signals to pass on";
#else
  record_ids();
  set("FAKE_ZIB_SPAWN", "daemon");
  set("FAKE_ZIB_SLEEP", "forever");
  const KillOnExit leftovers{{tool_id_file(), spawned_id_file()}};
  BackgroundRun suite(scratch() / "suite.id", GOLDEN_ZIB_SCRATCH, {"golden_setup", "--exact"});
  // Both ids are needed before the signal: the daemon has to exist already, and the tool still has
  // to be running, so that its test is the one cut off.
  const std::int64_t tool = selftest::wait_for_id(tool_id_file());
  const std::int64_t daemon = selftest::wait_for_id(spawned_id_file());
  ASSERT_GT(tool, 0);
  ASSERT_GT(daemon, 0);
  suite.send(SIGINT);
  const auto& ending = suite.ending();
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  EXPECT_EQ(ending->signal, SIGINT);
  // The daemon has to be gone as soon as the suite has ended, since the suite stops it and names
  // it before it ends itself. For the tool a little patience is allowed.
  EXPECT_FALSE(selftest::process_alive(daemon));
  EXPECT_TRUE(selftest::ends_within(tool, kEndPatience));
  // The stopped daemon is named first and the test cut off last. The tool itself is not in the
  // list, as it did not outlive its own run.
  EXPECT_EQ(ending->err, "stopped 1 process that outlived its tool:\n  pid " +
                             std::to_string(daemon) + ": " + daemon_command("setup testid") +
                             "\ninterrupted by SIGINT: 1 test did not finish: golden_setup\n");
  EXPECT_EQ(homes_left(), 0);
#endif
}

}  // namespace
}  // namespace gz::golden
