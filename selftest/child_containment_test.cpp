// Tests of what becomes of the processes a child starts: the time limit of GOLDEN_ZIB_TIMEOUT and
// the stop of whatever a run leaves behind, when its home goes or when the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/error.hpp"
#include "platform/system.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/process_probe.hpp"
#include "selftest/support/recorded_tool_test.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using selftest::process_alive;
using selftest::read_id;

// The time limit of a tool that never ends: long enough for a busy machine to start it and let it
// write its output and ids first.
constexpr const char* kLimit = "1";

class ChildContainmentTest : public selftest::RecordedToolTest {};

std::string timeout_text(const ZibCommand& command, std::string_view seconds) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string text = "`";
  text += command.text();
  text += "` ran out of time after ";
  text += seconds;
  text += " s (GOLDEN_ZIB_TIMEOUT) and was stopped with every process it started";
  return text;
}

struct LimitedRun {
  Result<CapturedRun, Error> run;
  std::string note;  // what the run wrote to standard error
  Clock::duration took;
};

LimitedRun run_noting(const ZibCommand& command) {
  testing::internal::CaptureStderr();
  const auto started = Clock::now();
  auto run = command.run();
  const auto took = Clock::now() - started;
  return {std::move(run), testing::internal::GetCapturedStderr(), took};
}

TEST_F(ChildContainmentTest, TimeLimitStopsAToolThatNeverEndsAndKeepsItsOutput) {
  record_ids();
  set(kTimeoutVariable, kLimit);
  set("FAKE_ZIB_STDOUT", R"(partial\nout)");
  set("FAKE_ZIB_STDERR", R"(half an error\n)");
  set("FAKE_ZIB_SLEEP", "forever");
  ZibCommand command(default_zib_binary());
  command.arg("list").arg("two words");
  const LimitedRun limited = run_noting(command);
  ASSERT_FALSE(limited.run);
  EXPECT_EQ(limited.run.error().code, std::errc::timed_out);
  EXPECT_EQ(limited.run.error().description, timeout_text(command, kLimit));
  EXPECT_EQ(command.text(), platform::path_text(default_zib_binary()) + R"( list "two words")");
  EXPECT_EQ(limited.note, timeout_text(command, kLimit) +
                              "\n--- its standard output so far ---\npartial\nout\n"
                              "--- its standard error so far ---\nhalf an error\n");
  EXPECT_LT(limited.took, std::chrono::seconds(20));
  expect_all_ended();
}

// The stop is a kill that no process can refuse (SIGKILL, TerminateJobObject), so a tool that
// ignores a request to end is no case of its own; what the stop must reach is the whole group,
// here a process that holds none of the pipes, so that nothing but the stop ends it.
TEST_F(ChildContainmentTest, TimeLimitStopsWhatTheToolStartedThatHoldsNoPipe) {
  record_ids();
  set(kTimeoutVariable, kLimit);
  set("FAKE_ZIB_SPAWN", "detached");
  set("FAKE_ZIB_SLEEP", "forever");
  const LimitedRun limited = run_noting(ZibCommand(default_zib_binary()));
  ASSERT_FALSE(limited.run);
  EXPECT_EQ(limited.run.error().code, std::errc::timed_out);
  expect_all_ended();
}

TEST_F(ChildContainmentTest, TimeLimitCoversAProcessThatHoldsThePipesAfterTheToolEnded) {
  record_ids();
  set(kTimeoutVariable, kLimit);
  set("FAKE_ZIB_SPAWN", "holder");
  set("FAKE_ZIB_STDOUT", "before the end");
  const LimitedRun limited = run_noting(ZibCommand(default_zib_binary()));
  ASSERT_FALSE(limited.run);
  EXPECT_EQ(limited.run.error().code, std::errc::timed_out);
  EXPECT_NE(limited.note.find("--- its standard output so far ---\nbefore the end\n"),
            std::string::npos)
      << limited.note;
  expect_all_ended();
}

TEST_F(ChildContainmentTest, ToolThatEndsInTimeIsNotTouched) {
  set(kTimeoutVariable, "60");
  set("FAKE_ZIB_EXIT", "3");
  set("FAKE_ZIB_STDOUT", "all of it");
  const LimitedRun limited = run_noting(ZibCommand(default_zib_binary()));
  ASSERT_TRUE(limited.run) << detailed(limited.run.error());
  EXPECT_EQ(limited.run->exit_code, 3);
  EXPECT_EQ(limited.run->stdout_bytes, "all of it");
  EXPECT_EQ(limited.note, "");
}

TEST_F(ChildContainmentTest, ABadTimeLimitIsAnErrorOfTheRun) {
  set(kTimeoutVariable, "soon");
  const auto run = ZibCommand(default_zib_binary()).run();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().description, *settings_error());
}

TEST_F(ChildContainmentTest, WithoutAHomeWhatTheRunLeftEndsWithTheRun) {
  record_ids();
  set("FAKE_ZIB_SPAWN", "detached");  // holds no pipe, so the run ends without a limit
  const auto run = ZibCommand(default_zib_binary()).run();
  ASSERT_TRUE(run) << detailed(run.error());
  expect_all_ended();
}

TEST_F(ChildContainmentTest, WhatARunInAHomeLeftEndsWhenTheHomeGoes) {
  record_ids();
  set("FAKE_ZIB_SPAWN", "detached");
  std::int64_t spawned = -1;
  {
    const IsolatedHome home = make_isolated_home();
    const auto run = zib_command(home).arg("setup").arg("recvr").run();
    ASSERT_TRUE(run) << detailed(run.error());
    spawned = read_id(spawned_id_file());
    // A later run of the same test may still need it (a receiver that setup started).
    EXPECT_TRUE(process_alive(spawned));
  }
  EXPECT_TRUE(selftest::ends_within(spawned, kEndPatience));
  expect_group_ended();
}

// Windows refuses to delete a file that a process holds, also while the process is being ended: the
// home goes only once the receiver has let go of it.
TEST_F(ChildContainmentTest, AReceiverThatHoldsAFileInItsHomeGoesWithTheHome) {
  record_ids();
  set("FAKE_ZIB_SPAWN", "detached");
  fs::path path;
  std::string note;
  std::int64_t spawned = -1;
  {
    std::optional<IsolatedHome> home = make_isolated_home();
    path = home->path();
    const fs::path held = path / "held";
    set("FAKE_ZIB_HOLD", held.string());
    const auto run = zib_command(*home).arg("setup").arg("recvr").run();
    ASSERT_TRUE(run) << detailed(run.error());
    spawned = selftest::wait_for_id(spawned_id_file());
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!fs::exists(held) && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(held)) << "the receiver never opened its file";
    testing::internal::CaptureStderr();
    home.reset();
    note = testing::internal::GetCapturedStderr();
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(note, "");
  EXPECT_TRUE(selftest::ends_within(spawned, kEndPatience));
}

TEST_F(ChildContainmentTest, ProcessInASessionOfItsOwnIsOutOfReach) {
  if constexpr (selftest::kWindows) GTEST_SKIP() << "POSIX sessions only";
  record_ids();
  set(kTimeoutVariable, kLimit);
  set("FAKE_ZIB_SPAWN", "escaped");
  set("FAKE_ZIB_STDOUT", "from the tool");
  const LimitedRun limited = run_noting(ZibCommand(default_zib_binary()));
  // The run still ends: the pipes that the escaped process holds are given up after a while.
  ASSERT_FALSE(limited.run);
  EXPECT_EQ(limited.run.error().code, std::errc::timed_out);
  EXPECT_NE(limited.note.find("from the tool"), std::string::npos) << limited.note;
  const std::int64_t escaped = read_id(spawned_id_file());
  EXPECT_TRUE(process_alive(escaped));
  selftest::kill_process(escaped);
}

}  // namespace
}  // namespace gz::golden
