// Tests of how a finished child's end is worded: the signal that killed it, or the name of its
// crash status.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/child_ending.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::platform {
namespace {

TEST(ChildEndingTest, CrashStatusesHaveTheirNamesAndOtherCodesNone) {
  EXPECT_EQ(crash_status_name(0xC0000005U), "access violation");
  EXPECT_EQ(crash_status_name(0xC00000FDU), "stack overflow");
  EXPECT_EQ(crash_status_name(0xC0000409U), "stack buffer overrun");
  EXPECT_EQ(crash_status_name(0xC000013AU), "terminated by Ctrl-C");
  for (const std::uint32_t plain : {0U, 1U, 101U, 255U, 0xC0000004U, 0xFFFFFFFFU}) {
    EXPECT_FALSE(crash_status_name(plain)) << plain;
  }
}

TEST(ChildEndingTest, CrashStatusesStandForTheSignalsOfTheirKind) {
  struct Row {
    std::uint32_t status;
    std::string_view signal;
  };
  const Row rows[] = {
      {0xC0000005U, "SIGSEGV"}, {0xC00000FDU, "SIGSEGV"}, {0xC0000006U, "SIGSEGV"},
      {0xC000001DU, "SIGILL"},  {0xC0000096U, "SIGILL"},  {0xC0000094U, "SIGFPE"},
      {0xC000008EU, "SIGFPE"},  {0xC0000095U, "SIGFPE"},  {0x80000003U, "SIGTRAP"},
      {0xC0000409U, "SIGABRT"}, {0xC0000374U, "SIGABRT"}, {0xC0000417U, "SIGABRT"},
      {0xC000013AU, "SIGINT"},
  };
  for (const Row& row : rows) EXPECT_EQ(crash_status_signal(row.status), row.signal) << row.status;
  // A code that is no crash, and the statuses of a tool that never ran, stand for none.
  for (const std::uint32_t plain : {0U, 1U, 3U, 255U, 0xC0000135U, 0xC0000142U, 0xFFFFFFFFU}) {
    EXPECT_FALSE(crash_status_signal(plain)) << plain;
  }
  if constexpr (selftest::kWindows) {
    EXPECT_EQ(crash_signal(-1073741819, 0), "SIGSEGV");
    EXPECT_FALSE(crash_signal(-1, 0));
  } else {
    EXPECT_EQ(crash_signal(-1, 11), "SIGSEGV");
    EXPECT_EQ(crash_signal(-1, 6), "SIGABRT");
    EXPECT_FALSE(crash_signal(-1073741819, 0));
    EXPECT_FALSE(crash_signal(0, 0));
  }
}

TEST(ChildEndingTest, TheEndIsWordedAsTheSystemEndsAChild) {
  struct Case {
    std::int32_t exit_code;
    int signal;
    std::string text;
  };
  if constexpr (selftest::kWindows) {
    const Case cases[] = {
        {0, 0, "exit code: 0"},
        {42, 0, "exit code: 42"},
        {-1073741819, 0, "exit code: 0xC0000005 (access violation)"},
        {-1073741571, 0, "exit code: 0xC00000FD (stack overflow)"},
        {-2, 0, "exit code: -2"},
    };
    for (const Case& c : cases) EXPECT_EQ(child_ending_text(c.exit_code, c.signal), c.text);
  } else {
    const Case cases[] = {
        {0, 0, "exit code: 0"},
        {42, 0, "exit code: 42"},
        {-1, 11, "killed by signal 11 (SIGSEGV)"},
        {-1, 9, "killed by signal 9 (SIGKILL)"},
        {-1, 6, "killed by signal 6 (SIGABRT)"},
        {-1, 15, "killed by signal 15 (SIGTERM)"},
        // A crash status means nothing to a POSIX child, whose code fits in a byte.
        {-1073741819, 0, "exit code: -1073741819"},
    };
    for (const Case& c : cases) EXPECT_EQ(child_ending_text(c.exit_code, c.signal), c.text);
    EXPECT_EQ(signal_name(200), "signal 200");
  }
}

}  // namespace
}  // namespace gz::platform
