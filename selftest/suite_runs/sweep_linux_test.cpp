// What the end-of-run sweep of leftover descendants costs, seen from outside with strace: a run
// that starts no child opens no /proc entry.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "selftest/support/fake_suite.hpp"

namespace gz::platform {
namespace {

// Whether a line of strace's names an entry of a process by its number, /proc/N/...: what the
// sweep reads. /proc/self/... is left out: a sanitizer's runtime reads its own maps there.
bool names_a_process(std::string_view line) {
  constexpr std::string_view kProc = "\"/proc/";
  const std::size_t at = line.find(kProc);
  if (at == std::string_view::npos || at + kProc.size() >= line.size()) return false;
  const char first = line[at + kProc.size()];
  return first >= '0' && first <= '9';
}

// The /proc entries of processes that `golden_zib ARGUMENT` opens, as strace shows them; none when
// strace cannot run here.
std::optional<std::string> proc_opens(const std::string& argument) {
  auto traced = run_child({"strace",
                           {"-f", "-qq", "-e", "trace=open,openat,openat2", "-o", "/dev/stderr",
                            GOLDEN_ZIB_SCRATCH, argument, "--exact"},
                           {}});
  if (!traced || traced->err.find("openat(") == std::string::npos) {
    return std::nullopt;
  }
  std::string opens;
  std::string_view err = traced->err;
  while (!err.empty()) {
    const std::size_t end = std::min(err.find('\n'), err.size());
    const std::string_view line = err.substr(0, end);
    if (names_a_process(line)) (opens += line) += '\n';
    err.remove_prefix(std::min(end + 1, err.size()));
  }
  return opens;
}

// The runs take this test's temporary folder and none of the caller's suite variables, so that a
// home kept by GOLDEN_KEEP_HOME or left in the system's temporary folder shows as a failure.
class SweepTest : public selftest::FakeSuiteTest {};

TEST_F(SweepTest, AListingOpensNoProcEntryWhileARunThatStartsAToolDoes) {
  const auto listing = proc_opens("--list");
  if (!listing) GTEST_SKIP() << "strace cannot trace here";
  EXPECT_EQ(*listing, "");
  // The same check sees the sweep when it runs (the case's result does not matter): it is not
  // blind.
  const auto run = proc_opens("golden_list_empty");
  ASSERT_TRUE(run.has_value());
  EXPECT_NE(*run, "");
}

}  // namespace
}  // namespace gz::platform
