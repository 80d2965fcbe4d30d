// Tests of removing files and trees: everything goes, links are not followed, and what stays is
// named with the system's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#ifdef _WIN32
#include "platform/windows.hpp"
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "common/error.hpp"
#include "platform/file_removal.hpp"
#include "platform/system.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/ordinary_user.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::platform {
namespace {

namespace fs = std::filesystem;
using selftest::write_bytes;

// Exercises remove_tree and remove_file on real files, each test inside a folder of its own under
// the system's temporary directory. SetUp makes that folder with a random number in its name, or 0
// when none can be had, and TearDown deletes it whatever the outcome. The tests cover links,
// read-only files, paths that lead nowhere and files that the system refuses to give up.
class FileRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("gz_file_removal_test_" + std::to_string(os_random_u64().value_or(0)));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The overload taking an error code reports a failed cleanup here instead of throwing out of
    // TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(FileRemovalTest, ATreeGoesWholeWithReadOnlyFilesButNotWhatItsLinksLeadTo) {
  const fs::path tree = folder_ / "tree";
  fs::create_directories(tree / "a" / "b" / "c");
  write_bytes(tree / "top", "1");
  write_bytes(tree / "a" / "b" / "c" / "deep", "2");
  write_bytes(tree / "a" / "read_only", "3");
  // A file without write permission must not stop the removal of the tree around it.
  fs::permissions(tree / "a" / "read_only", fs::perms::owner_read);
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside);
  write_bytes(outside / "kept", "4");
  if constexpr (!selftest::kWindows) {  // Windows makes links only with a privilege
    fs::create_directory_symlink(outside, tree / "a" / "link_to_outside");
    fs::create_symlink(outside / "kept", tree / "link_to_file");
    // The link's target does not exist, so a check that follows links would take it for missing
    // and leave the link behind.
    fs::create_symlink(folder_ / "nowhere", tree / "dangling");
  }
  const auto removed = remove_tree(tree);
  ASSERT_TRUE(removed.has_value()) << detailed(removed.error());
  // symlink_status looks at the entry itself, so even a dangling link left at this path would
  // count as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(selftest::read_bytes(outside / "kept"), "4");
}

// A link to a folder goes as a link, whatever its own flags say: what it leads to keeps its
// files and their flags. On Windows the link is a reparse point (a directory symbolic link here;
// a junction is removed the same way), made only where the system lets this user make one.
TEST_F(FileRemovalTest, AReadOnlyLinkGoesWithoutTouchingWhatItLeadsTo) {
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside);
  write_bytes(outside / "kept", "1");
  fs::permissions(outside / "kept", fs::perms::owner_read);
  const fs::path tree = folder_ / "tree";
  fs::create_directories(tree);
#ifdef _WIN32
  // The C++ library of the Windows build makes no links: the system's call, without a privilege
  // where the system allows that.
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (::CreateSymbolicLinkW((tree / "link").wstring().c_str(), outside.wstring().c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) == 0) {
    GTEST_SKIP() << "no link can be made here: os error " << ::GetLastError();
  }
  // wine answers that it made one, and makes none.
  const DWORD made = ::GetFileAttributesW((tree / "link").wstring().c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "the system made no link";
  }
#else
  std::error_code made;
  fs::create_directory_symlink(outside, tree / "link", made);
  if (made) GTEST_SKIP() << "no link can be made here: " << made.message();
#endif
#ifdef _WIN32
  // The link's own read-only flag, which the removal clears on the link alone.
  const std::wstring link = (tree / "link").wstring();
  ::SetFileAttributesW(link.c_str(), ::GetFileAttributesW(link.c_str()) | FILE_ATTRIBUTE_READONLY);
#endif
  const auto removed = remove_tree(tree);
  EXPECT_TRUE(removed.has_value()) << detailed(removed.error());
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(selftest::read_bytes(outside / "kept"), "1");
  EXPECT_EQ(fs::status(outside / "kept").permissions() & fs::perms::owner_write, fs::perms::none)
      << "what the link leads to lost its read-only flag";
  fs::permissions(outside / "kept", fs::perms::owner_all);
}

TEST_F(FileRemovalTest, WhatIsNotThereIsRemovedAlready) {
  EXPECT_TRUE(remove_tree(folder_ / "missing").has_value());
  EXPECT_TRUE(remove_tree(folder_ / "missing" / "deeper").has_value());
  EXPECT_TRUE(remove_file(folder_ / "missing").has_value());
  write_bytes(folder_ / "file", "1");  // a path through a file leads nowhere
  EXPECT_TRUE(remove_tree(folder_ / "file" / "inside").has_value());
  EXPECT_TRUE(remove_file(folder_ / "file" / "inside").has_value());
}

TEST_F(FileRemovalTest, AFileGoesByEitherCall) {
  write_bytes(folder_ / "one", "1");
  write_bytes(folder_ / "two", "2");
  fs::permissions(folder_ / "two", fs::perms::owner_read);
  EXPECT_TRUE(remove_tree(folder_ / "one").has_value());
  EXPECT_TRUE(remove_file(folder_ / "two").has_value());
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(FileRemovalTest, WhatCannotBeRemovedIsNamedAndEverythingElseGoes) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a folder closed to writing is POSIX's way of keeping a file";
  }
  const fs::path tree = folder_ / "tree";
  // Folders are read in no fixed order: whichever locked file comes first is named.
  for (const char* name : {"a", "m", "z"}) fs::create_directories(tree / name);
  for (const char* name : {"a", "z"}) write_bytes(tree / name / "locked", "1");
  write_bytes(tree / "m" / "free", "2");
  Result<Unit, Error> removed = Unit{};
  {
    const selftest::OrdinaryUser user(tree);
    for (const char* name : {"a", "z"}) {
      fs::permissions(tree / name, fs::perms::owner_read | fs::perms::owner_exec);
    }
    removed = remove_tree(tree);
    for (const char* name : {"a", "z"}) fs::permissions(tree / name, fs::perms::owner_all);
  }
  ASSERT_FALSE(removed.has_value());
  const std::string path = removed.error().path;
  EXPECT_TRUE(path == (tree / "a" / "locked").string() || path == (tree / "z" / "locked").string())
      << path;
  EXPECT_EQ(detailed(removed.error()),
            "at path \"" + path + "\": Permission denied (os error 13, kind permission denied)");
  EXPECT_TRUE(fs::exists(tree / "a" / "locked"));
  EXPECT_TRUE(fs::exists(tree / "z" / "locked"));
  EXPECT_FALSE(fs::exists(tree / "m"));
}

#ifndef _WIN32
// The number of the lowest descriptor free now: how many this process holds, near enough.
int lowest_free_descriptor() {
  const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}
#endif

// A tree deeper than the descriptors left goes whole: the walk holds a few descriptors, not one per
// level.
TEST_F(FileRemovalTest, ADeepTreeGoesWithOnlyAFewDescriptorsLeft) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a limit on descriptors is POSIX's";
  } else {
#ifndef _WIN32
    fs::path deepest = folder_ / "tree";
    for (int level = 0; level < 40; ++level) {
      deepest /= "level";
      fs::create_directories(deepest);
      write_bytes(deepest.parent_path() / "file", "1");
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = static_cast<rlim_t>(lowest_free_descriptor() + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const auto removed = remove_tree(folder_ / "tree");
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(removed.has_value()) << detailed(removed.error());
    EXPECT_FALSE(fs::exists(folder_ / "tree"));
#endif
  }
}

// Two removals side by side with only the two descriptors free that one of them needs: when each
// takes one, neither may wait for the other's; both trees still go.
TEST_F(FileRemovalTest, SideBySideRemovalsShareTheLastDescriptors) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a limit on descriptors is POSIX's";
  } else {
#ifndef _WIN32
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE("trial " + std::to_string(trial));
      for (const char* name : {"a", "b"}) {
        fs::create_directories(folder_ / name / "inner" / "deeper");
        write_bytes(folder_ / name / "inner" / "file", "1");
      }
      rlimit saved{};
      ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
      rlimit few = saved;
      few.rlim_cur = static_cast<rlim_t>(lowest_free_descriptor() + 2);
      // The limit is low only while the removals run, not while the threads start or end: a
      // sanitizer's checks there need descriptors of their own.
      std::latch running(3);
      std::latch start(1);
      std::latch removed(3);
      std::latch restored(1);
      Result<Unit, Error> removed_a = Unit{};
      Result<Unit, Error> removed_b = Unit{};
      const auto remove = [&](const fs::path& tree, Result<Unit, Error>& result) {
        running.count_down();
        start.wait();
        result = remove_tree(tree);
        removed.count_down();
        restored.wait();
      };
      bool limited = false;
      {
        std::jthread a(remove, folder_ / "a", std::ref(removed_a));
        std::jthread b(remove, folder_ / "b", std::ref(removed_b));
        running.arrive_and_wait();
        limited = ::setrlimit(RLIMIT_NOFILE, &few) == 0;
        start.count_down();
        removed.arrive_and_wait();
        ::setrlimit(RLIMIT_NOFILE, &saved);
        restored.count_down();
      }
      ASSERT_TRUE(limited);
      EXPECT_TRUE(removed_a.has_value()) << detailed(removed_a.error());
      EXPECT_TRUE(removed_b.has_value()) << detailed(removed_b.error());
      ASSERT_FALSE(fs::exists(folder_ / "a"));
      ASSERT_FALSE(fs::exists(folder_ / "b"));
    }
#endif
  }
}

// A shortage that lasts is waited out once for all removals: a removal after one that waited it
// out gives up at once instead of waiting as long again. Once the system has what a removal
// needs, a new shortage is waited for again.
TEST_F(FileRemovalTest, AShortageThatLastsIsWaitedOutOnceForEveryRemoval) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a limit on descriptors is POSIX's";
  } else {
#ifndef _WIN32
    using Clock = std::chrono::steady_clock;
    for (const char* name : {"a", "b", "c"}) {
      fs::create_directories(folder_ / name / "inner");
      write_bytes(folder_ / name / "inner" / "file", "1");
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest_free_descriptor());
    // Started before the limit: a thread that ends the next shortage while a removal waits.
    std::latch shortage_made(1);
    std::jthread ender([&] {
      shortage_made.wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::setrlimit(RLIMIT_NOFILE, &saved);
    });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const auto started = Clock::now();
    const auto first = remove_tree(folder_ / "a");
    const auto first_done = Clock::now();
    const auto second = remove_tree(folder_ / "b");
    const auto second_done = Clock::now();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_FALSE(first.has_value());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(detailed(second.error()), "at path \"" + (folder_ / "b").string() +
                                            "\": Too many open files (os error 24, kind other)");
    EXPECT_GE(first_done - started, std::chrono::seconds(4)) << "the first removal did not wait";
    EXPECT_LT(second_done - first_done, std::chrono::seconds(1))
        << "the second removal waited for the shortage again";
    // The system has descriptors again: this removal meets no shortage.
    const auto again = remove_tree(folder_ / "a");
    EXPECT_TRUE(again.has_value()) << detailed(again.error());
    // A shortage that ends while the removal waits for it.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    shortage_made.count_down();
    const auto waited = remove_tree(folder_ / "c");
    ender.join();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(waited.has_value())
        << "a new shortage was not waited for: " << detailed(waited.error());
    EXPECT_FALSE(fs::exists(folder_ / "c"));
#endif
  }
}

}  // namespace
}  // namespace gz::platform
