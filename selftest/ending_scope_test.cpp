// The run's handler scope once an ending signal has come: a run that ends (or one that would
// begin) then waits for the program's end by the signal, however late the end's own thread
// starts. A second signal kills the tools at once, so a run can end in that moment; the program
// must not return the run's exit status meanwhile.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "selftest/fault_programs.hpp"

namespace gz {
namespace {

TEST(EndingScopeTest, AScopeThatEndsOrBeginsAfterTheSignalWaitsForTheEndBySignal) {
  for (const char* mode : {"end", "begin"}) {
    // The end's thread usually starts after the scope's turn: a few tries show a scope that does
    // not wait.
    for (int attempt = 0; attempt < 5; ++attempt) {
      SCOPED_TRACE(std::string("a scope that ") + mode + "s, attempt " + std::to_string(attempt));
      platform::ChildSpec spec;
      spec.program = selftest::kEndingScopeProbeProgram;
      spec.env = {{"ENDING_SCOPE_PROBE", mode}};
      const auto ending =
          platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
      ASSERT_TRUE(ending) << detailed(ending.error().error);
      EXPECT_EQ(ending->signal, SIGINT) << "exit code " << ending->exit_code;
      EXPECT_EQ(ending->out, "");
      EXPECT_EQ(ending->err, "");
    }
  }
}

}  // namespace
}  // namespace gz
