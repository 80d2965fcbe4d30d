// RecordedToolTest: a fake-suite fixture whose fake_zib writes down its own process id and that of
// the process it starts, so that a test can check that both are gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "selftest/support/fake_suite.hpp"
#include "selftest/support/process_probe.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::selftest {

class RecordedToolTest : public FakeSuiteTest {
 protected:
  // Long enough for any system to stop a killed process, short of hiding one that never ends.
  static constexpr std::chrono::milliseconds kEndPatience{5000};

  std::filesystem::path tool_id_file() const { return scratch() / "tool.id"; }
  std::filesystem::path spawned_id_file() const { return scratch() / "spawned.id"; }
  /// The POSIX process group the tool ran in: its own, or that of the shell whose pipeline it is.
  std::filesystem::path group_id_file() const { return scratch() / "group.id"; }
  // The fake writes its own id, its group's and that of the process it starts.
  void record_ids() {
    set("FAKE_ZIB_PID", tool_id_file().string());
    set("FAKE_ZIB_GROUP", group_id_file().string());
    set("FAKE_ZIB_SPAWN_PID", spawned_id_file().string());
  }
  // Whether the tool and what it started are gone: on Linux every member of the group it ran in.
  void expect_all_ended() {
    const std::int64_t tool = read_id(tool_id_file());
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(ends_within(tool, kEndPatience));
    if (const std::int64_t spawned = read_id(spawned_id_file()); spawned != -1) {
      EXPECT_TRUE(ends_within(spawned, kEndPatience));
    }
    expect_group_ended();
  }
  // Whether no process is left in the group the tool ran in (POSIX; Windows has no such group).
  void expect_group_ended() {
    if constexpr (kWindows) return;
    const std::int64_t group = read_id(group_id_file());
    ASSERT_GT(group, 0) << "the tool wrote no group id";
    EXPECT_FALSE(group_alive(group)) << "group " << group;
  }
};

}  // namespace gz::selftest
