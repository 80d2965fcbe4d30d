// Tests of the way ZibCommand runs a child to its end, through platform::run_child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/target_system.hpp"
#include "selftest/support/test_system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz {
namespace {

using golden::CapturedRun;
using golden::ZibCommand;
using ZibCommandRunTest = selftest::FakeSuiteTest;
using selftest::echoed;

// Most tests start this program and steer it through the FAKE_ZIB_ variables they set before the
// run, so the command lines stay bare.
std::filesystem::path fake_zib() {
  return golden::default_zib_binary();
}

// Records a run that failed to start as a non-fatal failure and hands back an empty CapturedRun,
// so the caller's own checks still execute. ASSERT_ macros can't be used here because they need a
// function returning void. Tests that expect an error call run() themselves.
CapturedRun run_ok(const ZibCommand& command) {
  auto run = command.run();
  if (!run) ADD_FAILURE() << detailed(run.error());
  return run ? std::move(*run) : CapturedRun{};
}

TEST_F(ZibCommandRunTest, ExitCodesAreReportedAsGiven) {
  // 255 is the largest code a POSIX exit status can carry.
  for (const int code : {0, 1, 3, 101, 255}) {
    SCOPED_TRACE(code);
    set("FAKE_ZIB_EXIT", std::to_string(code));
    EXPECT_EQ(run_ok(ZibCommand(fake_zib())).exit_code, code);
  }
}

// POSIX: killed by a signal, no code, -1. Windows: the full 32-bit code, negative as a signed
// number.
TEST_F(ZibCommandRunTest, CrashedChildHasTheSystemsCrashCode) {
  set("FAKE_ZIB_STDOUT", "before");
  set("FAKE_ZIB_CRASH", "1");
  const CapturedRun run = run_ok(ZibCommand(fake_zib()));
  EXPECT_EQ(run.exit_code, selftest::kCrashExitCode);
  // Output written before the crash must survive it: an abnormal end is still a completed run, not
  // an error.
  EXPECT_EQ(run.stdout_bytes, "before");
}

// The raw strings hand the child backslash escapes as plain text, which it turns into bytes
// itself. An environment variable could not carry the NUL directly.
TEST_F(ZibCommandRunTest, OutputIsCapturedAsRawBytes) {
  set("FAKE_ZIB_STDOUT", R"(out\xff\xfe\r\n\x00end)");
  set("FAKE_ZIB_STDERR", R"(err\r\n)");
  const CapturedRun run = run_ok(ZibCommand(fake_zib()));
  // The explicit length keeps the embedded NUL: 3 + 2 + 2 + 1 + 3 = 11 bytes. Without it the
  // string would end after the newline.
  EXPECT_EQ(run.stdout_bytes, std::string("out\xFF\xFE\r\n\0end", 11));
  EXPECT_EQ(run.stderr_bytes, "err\r\n");
}

TEST_F(ZibCommandRunTest, StderrTextReplacesInvalidSequences) {
  set("FAKE_ZIB_STDERR", R"(READY:\xff\xc3(\xe2\x82 ok\n)");
  const CapturedRun run = run_ok(ZibCommand(fake_zib()));
  EXPECT_EQ(run.stderr_bytes, "READY:\xFF\xC3(\xE2\x82 ok\n");
  // One replacement character per broken sequence, not per byte: \xff can start nothing, \xc3
  // lacks its second byte and leaves the '(' intact, and the cut-off pair \xe2\x82 becomes a
  // single U+FFFD.
  EXPECT_EQ(run.stderr_text(), "READY:\uFFFD\uFFFD(\uFFFD ok\n");
}

TEST_F(ZibCommandRunTest, ChildReadingStandardInputSeesEndAtOnce) {
  set("FAKE_ZIB_READ_STDIN", "1");
  // Zero bytes read, then end of input. A child left with an open, silent input would wait here
  // for ever.
  EXPECT_EQ(run_ok(ZibCommand(fake_zib())).stdout_bytes, "stdin=0:\n");
}

TEST_F(ZibCommandRunTest, FloodOnBothStreamsAtOnceKeepsEveryByte) {
  // 64 MiB, far more than a pipe holds. If the parent emptied one pipe to its end before turning
  // to the other, the child would block on the full one and neither side could go on.
  constexpr std::size_t kBytes = 64U << 20U;
  set("FAKE_ZIB_FLOOD", std::to_string(kBytes));
  const CapturedRun run = run_ok(ZibCommand(fake_zib()));
  ASSERT_EQ(run.stdout_bytes.size(), kBytes);
  ASSERT_EQ(run.stderr_bytes.size(), kBytes);
  std::string expected(kBytes, '\0');
  // 251 divides no power of two, so a lost or repeated block shifts the pattern: dropping 4096
  // bytes moves it by 4096 mod 251 = 80.
  for (std::size_t i = 0; i < kBytes; ++i) expected[i] = static_cast<char>(i % 251);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both 64 MiB strings on a
  // mismatch.
  EXPECT_TRUE(run.stdout_bytes == expected);
  EXPECT_TRUE(run.stderr_bytes == expected);
}

// Every byte where it belongs, checked in place: the flood's pattern is byte i = i mod 251.
bool is_flood_pattern(std::string_view bytes) {
  // Whole periods at a time, so that the check stays fast without optimisation.
  std::string block(251 * 4096, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 251);
  // The block's length is a multiple of 251, so each step starts at pattern value 0 again and the
  // same block fits everywhere. The last step compares only the n bytes left. Empty input passes
  // without a step, which is why callers check the size first.
  for (std::size_t at = 0; at < bytes.size(); at += block.size()) {
    const std::size_t n = std::min(block.size(), bytes.size() - at);
    if (bytes.compare(at, n, block, 0, n) != 0) return false;
  }
  return true;
}

// Sizes around the points where a capture's region grows (it doubles from 64 KiB) and where it
// asks for huge pages (from 4 MiB on Linux).
TEST_F(ZibCommandRunTest, CapturesOfEverySizeKeepEveryByteInOrder) {
  constexpr std::size_t kMiB = std::size_t{1} << 20U;
  // 64 KiB doubled seven times is 8 MiB, so the sizes sit one byte below, on and above both the
  // first region and a later one. The last size ends in the middle of a region.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
        8 * kMiB - 1, 8 * kMiB, 8 * kMiB + 1, 16 * kMiB + 1, 20 * kMiB + 12345}) {
    SCOPED_TRACE(size);
    set("FAKE_ZIB_FLOOD", std::to_string(size));
    const CapturedRun run = run_ok(ZibCommand(fake_zib()));
    ASSERT_EQ(run.stdout_bytes.size(), size);
    ASSERT_EQ(run.stderr_bytes.size(), size);
    EXPECT_TRUE(is_flood_pattern(run.stdout_bytes));
    EXPECT_TRUE(is_flood_pattern(run.stderr_bytes));
  }
}

TEST_F(ZibCommandRunTest, QuarterGibibyteOnEachStreamIsCapturedWhole) {
  if (selftest::running_under_wine()) GTEST_SKIP() << "512 MiB through wine's pipes takes too long";
  // 256 MiB on each stream. is_flood_pattern checks it in place, which saves building a third
  // string of that size.
  constexpr std::size_t kBytes = 256U << 20U;
  set("FAKE_ZIB_FLOOD", std::to_string(kBytes));
  const CapturedRun run = run_ok(ZibCommand(fake_zib()));
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.stdout_bytes.size(), kBytes);
  ASSERT_EQ(run.stderr_bytes.size(), kBytes);
  EXPECT_TRUE(is_flood_pattern(run.stdout_bytes));
  EXPECT_TRUE(is_flood_pattern(run.stderr_bytes));
}

// The child exits at once, but a process it started keeps both output pipes open for a second:
// the run waits until that process has closed them too, and keeps what it wrote late.
TEST_F(ZibCommandRunTest, GrandchildHoldingThePipesIsWaitedForAndCaptured) {
  // GTEST_SKIP returns from the test, yet the code below is still compiled on Windows and has to
  // stay valid there.
  if constexpr (selftest::kWindows) GTEST_SKIP() << "needs a POSIX shell to leave a process behind";
  const auto started = std::chrono::steady_clock::now();
  // The '&' leaves the subshell running with bash's own stdout and stderr, while bash itself goes
  // on to exit 3.
  const CapturedRun run = run_ok(ZibCommand("bash").arg("-c").arg(
      "(sleep 1; printf late-out; printf late-err >&2) & printf early-out; printf early-err >&2; "
      "exit 3"));
  // The code is that of the direct child, even though the pipes close later.
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.stdout_bytes, "early-outlate-out");
  EXPECT_EQ(run.stderr_bytes, "early-errlate-err");
  // Proves the wait itself; the limit leaves 100 ms of slack below the one-second sleep.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(ZibCommandRunTest, ArgumentsArriveOneByOneAndUnchanged) {
  set("FAKE_ZIB_ECHO_ENV", "1");
  // Each value is one that joining, splitting or a shell would change: an empty argument, a space,
  // both kinds of quote, a backslash and a wildcard.
  const std::vector<std::string> args = {"deliver",         "",     "two words",
                                         "it's \"quoted\"", "a\\b", "*"};
  ZibCommand command(fake_zib());
  for (const auto& a : args) command.arg(a);
  // The child echoes its whole argument vector, whose first entry is the program as it was
  // started.
  std::vector<std::string> expected = {fake_zib().string()};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(echoed(run_ok(command).stdout_bytes, "arg="), expected);
}

TEST_F(ZibCommandRunTest, ChildRunsInTheCurrentFolder) {
  set("FAKE_ZIB_ECHO_ENV", "1");
  const auto cwd = echoed(run_ok(ZibCommand(fake_zib())).stdout_bytes, "cwd=");
  EXPECT_EQ(cwd, std::vector<std::string>{std::filesystem::current_path().string()});
}

TEST_F(ZibCommandRunTest, EnvironmentIsTheParentsWithOverridesInOrder) {
  set("FAKE_ZIB_ECHO_ENV", "1");
  set("GOLDEN_INHERITED", "from parent");
  set("GOLDEN_REPLACED", "old");
  ZibCommand command(fake_zib());
  // GOLDEN_TWICE is given twice on purpose: on POSIX it keeps the place of its first mention,
  // before GOLDEN_SECOND, but takes the last value, "b".
  command.env("GOLDEN_REPLACED", "new").env("GOLDEN_FIRST", "1").env("GOLDEN_TWICE", "a");
  command.env("GOLDEN_SECOND", "2").env("GOLDEN_TWICE", "b");
  const auto env = echoed(run_ok(command).stdout_bytes, "env=");

  std::vector<std::string> ours;
  // Keeps only this test's names, since the rest of the environment depends on the machine.
  for (const auto& entry : env) {
    if (entry.starts_with("GOLDEN_")) ours.push_back(entry);
  }
  // Inherited variables first, then the overrides in the order given, a repeated name once;
  // Windows keeps the whole environment sorted by name instead.
  const std::vector<std::string> expected =
      selftest::kWindows
          ? std::vector<std::string>{"GOLDEN_FIRST=1", "GOLDEN_INHERITED=from parent",
                                     "GOLDEN_REPLACED=new", "GOLDEN_SECOND=2", "GOLDEN_TWICE=b"}
          : std::vector<std::string>{"GOLDEN_INHERITED=from parent", "GOLDEN_REPLACED=new",
                                     "GOLDEN_FIRST=1", "GOLDEN_TWICE=b", "GOLDEN_SECOND=2"};
  EXPECT_EQ(ours, expected);
  EXPECT_NE(std::find(env.begin(), env.end(), "FAKE_ZIB_ECHO_ENV=1"), env.end());
}

TEST_F(ZibCommandRunTest, BareNameIsLookedUpOnPath) {
  const auto bin = scratch() / "bin";
  std::filesystem::create_directories(bin);
  // The copy carries the platform's executable suffix but the command below leaves it out, so the
  // lookup must supply it where there is one. PATH then holds this folder alone.
  std::filesystem::copy_file(
      fake_zib(), bin / ("golden-fake-tool" + std::string(platform::executable_suffix())));
  set("PATH", bin.string());
  set("FAKE_ZIB_STDOUT", "found");
  EXPECT_EQ(run_ok(ZibCommand("golden-fake-tool")).stdout_bytes, "found");
}

TEST_F(ZibCommandRunTest, BareNameNotOnPathIsProgramNotFound) {
  // With PATH reduced to an empty folder, even an installed bash must not be found.
  const auto empty = scratch() / "empty";
  std::filesystem::create_directories(empty);
  set("PATH", empty.string());
  const auto run = ZibCommand("bash").arg("-c").arg("true").run();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().code, platform::system_error(2).code);  // ENOENT, ERROR_FILE_NOT_FOUND
  EXPECT_EQ(detailed(run.error()),
            R"(at path "bash": program not found (os error 2, kind not found))");
}

TEST_F(ZibCommandRunTest, MissingPathIsTheSystemsError) {
  // The folder "no" is never created, so the parent is missing too. Text and code differ between
  // systems and therefore come from the support helpers.
  const auto missing = scratch() / "no" / "zib";
  const auto run = ZibCommand(missing).run();
  ASSERT_FALSE(run);
  EXPECT_EQ(detailed(run.error()),
            "at path \"" + missing.string() + "\": " + selftest::missing_folder_text() +
                " (os error " + std::to_string(selftest::kMissingFolderCode) + ", kind not found)");
}

TEST_F(ZibCommandRunTest, EmptyProgramCannotBeStarted) {
  const auto run = ZibCommand("").run();
  ASSERT_FALSE(run);
  // No "at path" part here, as there is no path to name.
  EXPECT_EQ(detailed(run.error()), "program not found (os error 2, kind not found)");
}

TEST_F(ZibCommandRunTest, RunChildGivesTheInputAndTakesBothOutputs) {
  set("FAKE_ZIB_READ_STDIN", "1");
  // Goes below ZibCommand to run_child itself. The stderr text travels as an override in the spec
  // instead of through set().
  platform::ChildSpec spec{fake_zib().string(), {}, {{"FAKE_ZIB_STDERR", "e"}}};
  spec.input = "typed";
  const auto run = platform::run_child(spec);
  ASSERT_TRUE(run);
  // The child reports the byte count before the text: "typed" is 5 bytes.
  EXPECT_EQ(run->out, "stdin=5:typed\n");
  EXPECT_EQ(run->err, "e");
  EXPECT_EQ(run->exit_code, 0);
}

}  // namespace
}  // namespace gz
