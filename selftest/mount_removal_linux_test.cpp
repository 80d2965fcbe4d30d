// Tests of a home's removal when something is mounted inside it: the mount is neither entered nor
// emptied, and it is named. The mounts are made in a private mount namespace of a child process
// (with a user namespace of its own where the test runs without privileges), so that nothing
// outside the child ever sees them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "selftest/support/fake_suite.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::write_bytes;

// What the child gives back when it cannot make the namespace or the mount: the reason is in its
// error file.
constexpr int kCannotMount = 77;

bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Enters a mount namespace of the calling process's own, whose mounts reach no other; a process
// without privileges enters a user namespace of its own first, as the same user. Gives the reason
// when it cannot.
std::optional<std::string> enter_private_mounts() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("no user and mount namespace: ") + std::strerror(errno);
    }
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return std::string("the user namespace takes no map: ") + std::strerror(errno);
    }
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("no mount namespace: ") + std::strerror(errno);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("the mounts cannot be made private: ") + std::strerror(errno);
  }
  return std::nullopt;
}

class MountRemovalTest : public selftest::FakeSuiteTest {};

struct MountCase {
  const char* name;
  // A bind mount of the folder `outside`, of the same file system as the home; else a tmpfs.
  bool bind;
};

TEST_F(MountRemovalTest, AMountInsideAHomeIsLeftWithWhatItHoldsAndNamed) {
  const MountCase cases[] = {
      {"a bind mount of a folder of the same file system", true},
      {"a file system of its own", false},
  };
  for (const MountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path outside = scratch() / "outside";
    fs::create_directories(outside / "deeper");
    write_bytes(outside / "kept", "1");
    write_bytes(outside / "deeper" / "kept", "2");
    const fs::path home_file = scratch() / "home_path";
    const fs::path errors = scratch() / "errors";
    const fs::path reason = scratch() / "reason";
    fs::remove(errors);
    fs::remove(reason);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only calls that need no test machinery: the child reports by files and its status.
      int status = 1;
      {
        std::optional<IsolatedHome> home = make_isolated_home();
        const fs::path mounted = home->path() / ".qmr" / "state";
        fs::create_directories(mounted);
        write_bytes(home->path() / ".qmr" / "own", "3");
        write_bytes(home_file, home->path().string());
        if (const auto failed = enter_private_mounts()) {
          write_bytes(reason, *failed);
          ::_exit(kCannotMount);
        }
        const int made = c.bind
                             ? ::mount(outside.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr)
                             : ::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k");
        if (made != 0) {
          write_bytes(reason, std::string("the mount cannot be made: ") + std::strerror(errno));
          ::_exit(kCannotMount);
        }
        if (!c.bind) write_bytes(mounted / "kept", "4");
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(err, 2);
        home.reset();
        // What the mount holds is still there, seen through the mount.
        status = read_bytes(mounted / "kept") == (c.bind ? "1" : "4") ? 0 : 2;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const fs::path home = read_bytes(home_file);
    if (WEXITSTATUS(status) == kCannotMount) {
      fs::remove_all(home);
      GTEST_SKIP() << read_bytes(reason);
    }
    const fs::path mounted = home / ".qmr" / "state";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "what the mount holds was removed";
    EXPECT_EQ(read_bytes(errors), "could not remove home folder " + home.string() + ": at path \"" +
                                      mounted.string() +
                                      "\": is a mount point: not removed (os error 16, kind "
                                      "resource busy)\n");
    EXPECT_EQ(read_bytes(outside / "kept"), "1");
    EXPECT_EQ(read_bytes(outside / "deeper" / "kept"), "2");
    // The rest of the home went; the folder the mount was on stays, empty now that the mount is
    // gone with the child's namespace.
    EXPECT_FALSE(fs::exists(home / ".claude"));
    EXPECT_FALSE(fs::exists(home / ".qmr" / "own"));
    EXPECT_TRUE(fs::is_directory(mounted));
    fs::remove_all(home);
    fs::remove_all(outside);
  }
}

}  // namespace
}  // namespace gz::golden
