// Tests of run_child when the system fails it: waiting for the child, reading its output, preparing
// its start. The program is linked with those calls wrapped (-Wl,--wrap=...), so that a test can
// make them fail; it starts no other child, so that what is left to reap is the child's alone.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/process.hpp"

namespace {

std::atomic<bool> fail_waits{false};
std::atomic<bool> fail_reads{false};
std::atomic<bool> fail_spawn_setup{false};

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

extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count);

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  if (fail_reads.load()) {
    errno = EIO;
    return -1;
  }
  return __real_read(fd, buffer, count);
}

extern "C" int __real_posix_spawnattr_setsigmask(posix_spawnattr_t* attributes,
                                                 const sigset_t* mask);
extern "C" int __wrap_posix_spawnattr_setsigmask(posix_spawnattr_t* attributes,
                                                 const sigset_t* mask);

extern "C" int __wrap_posix_spawnattr_setsigmask(posix_spawnattr_t* attributes,
                                                 const sigset_t* mask) {
  if (fail_spawn_setup.load()) return EINVAL;
  return __real_posix_spawnattr_setsigmask(attributes, mask);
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

// A read that fails loses bytes: the run gives that failure, never an output with bytes missing.
TEST(RunChildWaitFaultTest, AnOutputThatCannotBeReadFailsTheRunAndLeavesNoZombie) {
  for (const bool contained : {false, true}) {
    SCOPED_TRACE(contained ? "contained" : "not contained");
    ChildSpec spec{"/bin/sh", {"-c", "echo lost; exec sleep 30"}, {}};
    spec.contained = contained;
    fail_reads.store(true);
    auto run = run_child(spec);
    fail_reads.store(false);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().kind, ChildFailure::NotRead);
    EXPECT_EQ(detailed(run.error().error),
              "its standard output could not be read: Input/output error (os error 5, kind "
              "other)");
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, 0), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

// A start whose preparation the system refuses is not made: the child's start fails with the
// system's message.
TEST(RunChildWaitFaultTest, APreparationTheSystemRefusesIsTheStartsFailure) {
  ChildSpec spec{"/bin/true", {}, {}};
  fail_spawn_setup.store(true);
  auto run = run_child(spec);
  fail_spawn_setup.store(false);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, ChildFailure::NotStarted);
  EXPECT_EQ(detailed(run.error().error),
            "at path \"/bin/true\": Invalid argument (os error 22, kind invalid input)");
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, 0), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace gz::platform
