// What the end-of-run sweep of leftover descendants costs, seen from outside with strace: a run
// that starts no child opens no /proc entry.
#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "platform/process.hpp"

namespace gz::platform {
namespace {

// The /proc entries that `golden_zib ARGUMENT` opens, as strace shows them; none when strace
// cannot run here.
std::optional<std::string> proc_opens(const std::string& argument) {
  auto traced = run_child({"strace",
                           {"-f", "-qq", "-e", "trace=open,openat,openat2", "-o", "/dev/stderr",
                            GOLDEN_ZIB_SCRATCH, argument, "--exact"},
                           {}});
  if (!traced || traced->err.view().find("openat(") == std::string::npos) {
    return std::nullopt;
  }
  std::string opens;
  std::string_view err = traced->err;
  while (!err.empty()) {
    const std::size_t end = std::min(err.find('\n'), err.size());
    const std::string_view line = err.substr(0, end);
    if (line.find("\"/proc") != std::string_view::npos) (opens += line) += '\n';
    err.remove_prefix(std::min(end + 1, err.size()));
  }
  return opens;
}

TEST(SweepTest, AListingOpensNoProcEntryWhileARunThatStartsAToolDoes) {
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
