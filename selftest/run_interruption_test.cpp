// The line that ends an interrupted run: its three forms, the names in byte order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/execution/run_interruption.hpp"

namespace gz {
namespace {

TEST(InterruptionLineTest, NamesTheSignalAndTheTestsCutOffInByteOrder) {
  struct Case {
    std::vector<std::string> cut_off;
    std::string line;
  };
  const Case cases[] = {
      {{}, "interrupted by SIGTERM\n"},
      {{"golden_setup"}, "interrupted by SIGTERM: 1 test did not finish: golden_setup\n"},
      {{"golden_setup", "golden_deliver", "golden_deliver_no_target"},
       "interrupted by SIGTERM: 3 tests did not finish: golden_deliver, golden_deliver_no_target, "
       "golden_setup\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interruption_line("SIGTERM", c.cut_off), c.line);
  }
}

}  // namespace
}  // namespace gz
