// Tests of run_child when waiting for the child fails. The program is linked with waitid wrapped
// (-Wl,--wrap=waitid), so that a test can make the wait fail; it starts no other child, so that
// what is left to reap is the child's alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

#include "platform/process.hpp"

namespace {

std::atomic<bool> fail_waits{false};

}  // namespace

extern "C" int __real_waitid(idtype_t type, id_t id, siginfo_t* info, int options);
extern "C" int __wrap_waitid(idtype_t type, id_t id, siginfo_t* info, int options);

extern "C" int __wrap_waitid(idtype_t type, id_t id, siginfo_t* info, int options) {
  if (fail_waits.load()) {
    errno = EINVAL;
    return -1;
  }
  return __real_waitid(type, id, info, options);
}

namespace gz::platform {
namespace {

// The child hands its outputs on to /dev/null at once, so that the run goes on to the wait.
TEST(RunChildWaitFaultTest, AChildWhoseWaitFailedIsStoppedAndLeavesNoZombie) {
  for (const bool contained : {false, true}) {
    SCOPED_TRACE(contained ? "contained" : "not contained");
    ChildSpec spec{"/bin/sh", {"-c", "exec sleep 30 >/dev/null 2>&1"}, {}};
    spec.contained = contained;
    fail_waits.store(true);
    auto run = run_child(spec);
    fail_waits.store(false);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().kind, ChildFailure::NotWaited);
    // Nothing is left to reap: a zombie would be given here, at once.
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, 0), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
}  // namespace gz::platform
