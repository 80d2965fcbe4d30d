// Tests of platform::ProcReader: both ways of finding a program's descendants, on a folder laid
// out like /proc (with and without the children lists) and on the system's own /proc.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/proc_reader_linux.hpp"
#include "platform/process.hpp"

namespace gz::platform {
namespace {

namespace fs = std::filesystem;

struct FakeProcess {
  pid_t pid;
  pid_t parent;
  std::vector<pid_t> threads;  // the first is the process itself
  // The children each thread lists, by thread.
  std::vector<std::vector<pid_t>> children;
};

// A folder laid out like /proc: N/stat for each process, and with `lists` N/task/T/children.
class FakeProc {
 public:
  FakeProc(const std::vector<FakeProcess>& processes, bool lists)
      : root_(fs::temp_directory_path() /
              ("golden_fake_proc_" + std::to_string(::getpid()) + (lists ? "_lists" : "_scan"))) {
    fs::remove_all(root_);
    for (const FakeProcess& process : processes) {
      const fs::path folder = root_ / std::to_string(process.pid);
      fs::create_directories(folder / "task");
      std::ofstream(folder / "stat")
          << process.pid << " (a (b) c) S " << process.parent << " " << process.pid << " 0 0 0\n";
      for (std::size_t i = 0; i < process.threads.size(); ++i) {
        const fs::path task = folder / "task" / std::to_string(process.threads[i]);
        fs::create_directories(task);
        if (!lists) continue;
        std::ofstream listed(task / "children");
        if (i < process.children.size()) {
          for (const pid_t child : process.children[i]) listed << child << ' ';
        }
      }
    }
    fs::create_directories(root_ / "self");  // not a number: never taken for a process
  }
  FakeProc(const FakeProc&) = delete;
  FakeProc& operator=(const FakeProc&) = delete;
  ~FakeProc() { fs::remove_all(root_); }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

// 10 leads; 20 and 21 are its children, 21 started by its second thread 11; 30 is 20's child and
// numbered before its grandparent's other child; 40 and 41 belong to someone else.
const std::vector<FakeProcess> kTree = {
    {10, 1, {10, 11}, {{20}, {21}}}, {20, 10, {20}, {{30}}}, {21, 10, {21}, {}}, {30, 20, {30}, {}},
    {40, 1, {40}, {{41}}},           {41, 40, {41}, {}},
};

std::vector<pid_t> sorted(std::vector<pid_t> pids) {
  std::sort(pids.begin(), pids.end());
  return pids;
}

TEST(ProcReaderTest, WalkAndScanFindTheSameDescendantsTheProgramFirst) {
  const std::vector<pid_t> expected = {10, 20, 21, 30};
  for (const bool lists : {true, false}) {
    SCOPED_TRACE(lists ? "children lists" : "no children lists");
    const FakeProc fake(kTree, lists);
    const ProcReader proc(fake.root());
    EXPECT_EQ(proc.lists_children(10), lists);
    const auto found = proc.descendants(10);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), 10);
    EXPECT_EQ(sorted(found), expected);
    EXPECT_EQ(sorted(lists ? proc.walk_children(10) : proc.scan_parents(10)), expected);
  }
}

// The walk reads only the entries below the program: a process elsewhere whose stat would say
// that it is the program's child is not looked at.
TEST(ProcReaderTest, TheWalkReadsNothingOutsideTheProgramsTree) {
  std::vector<FakeProcess> tree = kTree;
  tree.push_back({50, 10, {50}, {}});  // says 10 is its parent, but no list of 10's has it
  const FakeProc fake(tree, true);
  const ProcReader proc(fake.root());
  EXPECT_EQ(sorted(proc.descendants(10)), (std::vector<pid_t>{10, 20, 21, 30}));
  EXPECT_EQ(sorted(proc.scan_parents(10)), (std::vector<pid_t>{10, 20, 21, 30, 50}));
}

TEST(ProcReaderTest, StatReadsANameWithSpacesAndParentheses) {
  const FakeProc fake(kTree, false);
  const auto info = ProcReader(fake.root()).stat(20);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "a (b) c");
  EXPECT_EQ(info->state, 'S');
  EXPECT_EQ(info->parent, 10);
  EXPECT_EQ(info->group, 20);
  EXPECT_FALSE(ProcReader(fake.root()).stat(99).has_value());
}

// On the system's own /proc, by whichever way it offers and by the scan: a child that is still
// running (its standard input open) is found below this program.
TEST(ProcReaderTest, FindsARunningChildInTheSystemsProc) {
  const ProcReader proc;
  const pid_t self = ::getpid();
  pid_t child = 0;
  {
    const pid_t forked = ::fork();
    ASSERT_GE(forked, 0);
    if (forked == 0) {
      ::pause();
      ::_exit(0);
    }
    child = forked;
  }
  const auto in = [&](const std::vector<pid_t>& pids) {
    return std::find(pids.begin(), pids.end(), child) != pids.end();
  };
  EXPECT_TRUE(in(proc.descendants(self)));
  EXPECT_TRUE(in(proc.scan_parents(self)));
  if (proc.lists_children(self)) {
    EXPECT_TRUE(in(proc.walk_children(self)));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace gz::platform
