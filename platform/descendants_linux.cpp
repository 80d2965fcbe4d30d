// Leftover descendants on Linux: the program is the child subreaper, finds its descendants
// through /proc, and freezes, kills and reaps them by id.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/contained_groups.hpp"
#include "platform/descendants.hpp"
#include "platform/descendants_report.hpp"
#include "platform/proc_reader_linux.hpp"
#include "platform/process.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"

namespace gz::platform {
namespace {

// Processes stopped in one cycle: a tool that leaves more behind is a fork bomb, and what is
// beyond these is left to the next cycle.
constexpr std::size_t kMaxProcesses = 2048;
// Freezing ends when a round finds nothing new and everything frozen has stopped; each round
// after the first waits a moment for the stop signals to land.
constexpr int kFreezeRounds = 400;
// Reaping waits this many pauses at most for the killed processes to end and reach this program.
constexpr int kReapPauses = 1000;
constexpr std::chrono::milliseconds kPause{2};
// Freeze, kill, reap, and again while a cycle still finds something.
constexpr int kCycles = 8;
// How long a sweep first waits for the processes of killed groups to finish dying: what they
// started passes to this program only once they have, and a sweep before that would miss it.
constexpr std::chrono::milliseconds kDyingPatience{2000};
// The bytes of a command line that are read to name a process.
constexpr std::size_t kArgumentBytes = 4096;

// One call's record: what it froze, in order, and whom the report names.
class Sweep {
 public:
  // `until`: when every wait of the sweep ends.
  Sweep(const ProcReader& proc, std::chrono::steady_clock::time_point until)
      : proc_(proc), self_(::getpid()), until_(until) {}

  /// Takes only the descendants whose environment sets `variable` to `value`, and writes nothing.
  void only_with(std::string_view variable, std::string_view value) {
    variable_ = variable;
    value_ = value;
    quiet_ = true;
  }

  const std::vector<StoppedProcess>& named() const { return named_; }

  std::size_t run() {
    await_dying();
    std::size_t count = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // A number once reaped may name another process by now: each cycle keeps only its own.
      stopped_.clear();
      in_stopped_.clear();
      const std::size_t frozen = freeze();
      kill_and_reap();
      count += frozen;
      // What the killed processes started reaches this program as they end: looked for again
      // until a cycle that began after they ended finds nothing.
      if (frozen == 0 || past_time()) break;
      await_dying();
    }
    if (count > 0 && !quiet_) {
      (void)write_standard(StandardStream::Error, stopped_report(count, named_));
    }
    return count;
  }

 private:
  bool is_named(pid_t pid) const {
    for (const StoppedProcess& process : named_) {
      if (process.id == pid) return true;
    }
    return false;
  }

  void name(pid_t pid, const ProcStat& info) {
    if (named_.size() == kMaxNamedProcesses) return;
    bool cut = false;
    const auto arguments = proc_.arguments(pid, kArgumentBytes, cut);
    named_.push_back({pid, stopped_command(arguments, cut, info.name)});
  }

  bool past_time() const { return std::chrono::steady_clock::now() >= until_; }

  // Waits, while there is time, as long as a descendant in a killed group has not ended yet.
  void await_dying() const {
    const auto until = std::min(until_, std::chrono::steady_clock::now() + kDyingPatience);
    for (;;) {
      bool dying = false;
      for (const pid_t pid : proc_.descendants(self_)) {
        if (pid == self_) continue;
        const auto info = proc_.stat(pid);
        if (info && !has_ended(info->state) && is_killed_group(info->group)) {
          dying = true;
          break;
        }
      }
      if (!dying || std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(kPause);
    }
  }

  // Freezes every descendant outside a held group with a signal it cannot ignore, until a round
  // finds nothing new and all of them have stopped. Gives how many it froze.
  std::size_t freeze() {
    std::size_t frozen = 0;
    for (int round = 0; round < kFreezeRounds; ++round) {
      if (round > 0) std::this_thread::sleep_for(kPause);
      bool more = false;
      for (const pid_t pid : proc_.descendants(self_)) {
        if (pid == self_) continue;
        const auto info = proc_.stat(pid);
        if (!info || is_held_group(info->group)) continue;
        if (in_stopped_.contains(pid)) {
          // A stop signal lands when its process next runs: until then it may still fork.
          if (info->state != 'T' && info->state != 't' && !has_ended(info->state)) more = true;
          continue;
        }
        if (has_ended(info->state) || stopped_.size() == kMaxProcesses) continue;
        if (!variable_.empty() && proc_.environment_value(pid, variable_) != value_) continue;
        ::kill(pid, SIGSTOP);
        stopped_.push_back(pid);
        in_stopped_.insert(pid);
        // One that its group's stop has already killed may not have ended yet: it is dying, not
        // left behind, and goes unnamed (a number that a new process took is still stopped).
        // One that a cycle before could not reap (stuck in the system) is not counted twice.
        if (!is_killed_group(info->group) && !is_named(pid)) {
          name(pid, *info);
          ++frozen;
        }
        more = true;
      }
      if (!more || past_time()) break;
    }
    return frozen;
  }

  // Kills what was frozen, and waits a bounded time until each is reaped here or by another
  // descendant, or is an ended child of a process outside this program's reach.
  void kill_and_reap() {
    for (const pid_t pid : stopped_) ::kill(pid, SIGKILL);
    std::unordered_set<pid_t> resolved;
    for (int pause = 0; pause < kReapPauses; ++pause) {
      bool pending = false;
      for (const pid_t pid : stopped_) {
        if (resolved.contains(pid)) continue;
        const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid) {
          resolved.insert(pid);
          continue;
        }
        // Our child, not ended yet.
        if (reaped == 0 || errno == EINTR) {
          pending = true;
          continue;
        }
        // Another's child: it comes to us once its parent, if it is being killed too, has ended.
        const auto info = proc_.stat(pid);
        if (info && (!has_ended(info->state) || in_stopped_.contains(info->parent))) {
          pending = true;
        } else {
          resolved.insert(pid);
        }
      }
      if (!pending || past_time()) break;
      std::this_thread::sleep_for(kPause);
    }
    reap_orphans();
  }

  // Reaps the ended children of this program that no held group claims: killed processes and
  // orphans that ended on their own.
  void reap_orphans() {
    for (const pid_t pid : proc_.descendants(self_)) {
      if (pid == self_) continue;
      const auto info = proc_.stat(pid);
      if (info && info->parent == self_ && has_ended(info->state) && !is_held_group(info->group)) {
        (void)::waitpid(pid, nullptr, WNOHANG);
      }
    }
  }

  const ProcReader& proc_;
  const pid_t self_;
  const std::chrono::steady_clock::time_point until_;
  std::vector<pid_t> stopped_;
  std::unordered_set<pid_t> in_stopped_;
  std::vector<StoppedProcess> named_;
  std::string variable_;
  std::string value_;
  bool quiet_ = false;
};

std::mutex sweeping;

// How long a sweep takes at most when nothing limits it: its waits for the dying, for frozen
// processes to stop and for killed ones to be reaped.
constexpr std::chrono::seconds kSweepPatience{20};

// The filter and the record of a sweep that takes some descendants only.
struct SweepChoice {
  std::string_view variable;
  std::string_view value;
  std::vector<StoppedProcess>* named = nullptr;
};

std::size_t sweep_within(std::chrono::steady_clock::time_point until,
                         const SweepChoice& choice = {}) {
  // A program that started no child has no descendant: /proc is not even looked at.
  if (!started_any_child()) return 0;
  // A second call (the end of the run and an ending signal) waits for the first, then finds
  // what is left.
  // Polled, not timed: a timed lock goes unseen by the thread sanitizer's runtime.
  std::unique_lock lock(sweeping, std::try_to_lock);
  while (!lock.owns_lock()) {
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)lock.try_lock();
  }
  const int saved_errno = errno;
  const ProcReader proc;
  Sweep sweep(proc, until);
  if (choice.named != nullptr) sweep.only_with(choice.variable, choice.value);
  const std::size_t count = sweep.run();
  if (choice.named != nullptr) *choice.named = sweep.named();
  errno = saved_errno;
  return count;
}

}  // namespace

bool adopt_orphans() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

std::size_t stop_descendants() {
  return sweep_within(std::chrono::steady_clock::now() + kSweepPatience);
}

StoppedProcesses stop_descendants_with(std::string_view variable, std::string_view value) {
  StoppedProcesses stopped;
  stopped.count = sweep_within(std::chrono::steady_clock::now() + kSweepPatience,
                               SweepChoice{variable, value, &stopped.named});
  return stopped;
}

std::size_t stop_descendants_within(std::chrono::milliseconds budget) {
  return sweep_within(std::chrono::steady_clock::now() + budget);
}

}  // namespace gz::platform
