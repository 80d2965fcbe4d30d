// Tests of what a long case keeps of its steps' process groups, run against fake_zib in this
// process: a step that left nothing running leaves no zombie behind, a step's group stays (its
// leader unreaped, so that its number cannot pass to another group) exactly while a process of
// it runs, and goes once that process has ended. The zombies are this process's children, counted
// in /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/descendants.hpp"
#include "platform/proc_reader_linux.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/process_probe.hpp"
#include "tests/case_files/case_run.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/run_observer.hpp"

namespace gz::golden::case_files {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::write_bytes;

// This process's children that have ended and wait to be reaped (a child stays in its parent's
// list of children until it is reaped).
int zombie_children() {
  const platform::ProcReader proc;
  const pid_t self = ::getpid();
  int zombies = 0;
  for (const pid_t pid : proc.descendants(self)) {
    const auto info = proc.stat(pid);
    if (info && info->parent == self && platform::has_ended(info->state)) ++zombies;
  }
  return zombies;
}

// Makes this process the child subreaper, as golden_zib is, while it lives.
class ScopedSubreaper {
 public:
  explicit ScopedSubreaper(bool adopt) : adopted_(adopt && platform::adopt_orphans()) {}
  ScopedSubreaper(const ScopedSubreaper&) = delete;
  ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;
  ~ScopedSubreaper() {
    if (adopted_) ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
  }
  bool adopted() const { return adopted_; }

 private:
  bool adopted_;
};

struct StepsCase {
  const char* name;
  // As golden_zib: the processes that a step's tool leaves are this process's when their parent
  // ends, and the groups are looked for among its descendants; else among all processes.
  bool adopt_orphans;
  int steps;
};

void PrintTo(const StepsCase& steps_case, std::ostream* out) {
  *out << steps_case.name;
}

class StepGroupsTest : public selftest::FakeSuiteTest,
                       public testing::WithParamInterface<StepsCase> {};

TEST_P(StepGroupsTest, AManyStepCaseKeepsOnlyTheGroupsInWhichSomethingRuns) {
  const ScopedSubreaper subreaper(GetParam().adopt_orphans);
  if (GetParam().adopt_orphans && !subreaper.adopted()) {
    GTEST_SKIP() << "this system has no child subreaper";
  }
  const int kSteps = GetParam().steps;
  // The step after which the process that the first step left running is killed.
  const int kSleeperEnds = kSteps / 2;
  const fs::path sleeper_file = scratch() / "sleeper.id";
  set("FAKE_ZIB_SPAWN_SETUP", "detached");
  set("FAKE_ZIB_SPAWN_PID_SETUP", sleeper_file.string());
  std::string text = "Many steps.\n\n  $ zib setup one\n  exit 0\n";
  for (int step = 1; step < kSteps; ++step) text += "\n  $ zib list\n  exit 0\n";
  const fs::path folder = scratch() / "cases";
  fs::create_directories(folder);
  write_bytes(folder / "many.case", text);
  const auto entries = load_cases_from(folder, {}, false);
  ASSERT_TRUE(entries.has_value()) << entries.error().front();
  ASSERT_EQ(entries->size(), 1U);
  const LoadedCase& loaded = *case_of(entries->front());

  int started = 0;
  int most_while_kept = 0;  // steps 2 to kSleeperEnds: the first step's leader, no more
  int fewest_while_kept = 1;
  int most_after = 0;  // from two steps after the kill on: none
  std::int64_t sleeper = 0;
  bool sleeper_ran_on = true;
  const ScopedRunObserver observer([&](const platform::ChildSpec&) {
    ++started;
    if (started == 1) return;
    const int zombies = zombie_children();
    if (started <= kSleeperEnds) {
      most_while_kept = std::max(most_while_kept, zombies);
      fewest_while_kept = std::min(fewest_while_kept, zombies);
    } else if (started > kSleeperEnds + 1) {
      most_after = std::max(most_after, zombies);
    }
    if (started == kSleeperEnds) {
      sleeper = selftest::read_id(sleeper_file);
      sleeper_ran_on = sleeper > 0 && selftest::process_alive(sleeper);
      selftest::kill_process(sleeper);
      (void)selftest::ends_within(sleeper, std::chrono::seconds(5));
    }
  });
  const selftest::CaseResult result = selftest::run_capturing([&] { run_case(loaded); });
  EXPECT_TRUE(result.passed) << result.message;
  EXPECT_EQ(started, kSteps);
  EXPECT_TRUE(sleeper_ran_on) << "the process that a step left running was stopped early";
  EXPECT_EQ(most_while_kept, 1) << "zombies while one group had a process running";
  EXPECT_EQ(fewest_while_kept, 1) << "the group of a running process lost its leader";
  EXPECT_EQ(most_after, 0) << "zombies once nothing ran any more";
  EXPECT_EQ(zombie_children(), 0);
  EXPECT_EQ(homes_left(), 0);
}

// The whole system's processes are read for each step without the subreaper: fewer steps.
INSTANTIATE_TEST_SUITE_P(Adoption, StepGroupsTest,
                         testing::Values(StepsCase{"AsTheSubreaper", true, 2000},
                                         StepsCase{"WithoutAdoptingOrphans", false, 300}),
                         [](const testing::TestParamInfo<StepsCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace gz::golden::case_files
