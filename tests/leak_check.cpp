// The check for processes that a test's tools left running.
#include "tests/leak_check.hpp"

#include <type_traits>
#include <utility>

#include "platform/descendants.hpp"
#include "platform/descendants_report.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// Trivially destructible, as every thread-local must be.
thread_local ScopedLeakCheck* t_leak_check = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_leak_check)>);

}  // namespace

ScopedLeakCheck::ScopedLeakCheck() {
  // check_settings has refused a bad value already.
  const auto setting = leaks_fail();
  on_ = setting && *setting;
  // Checks nest on one thread: this one takes the pointer and remembers the outer one, so a home
  // is noted only with the innermost check.
  if (on_) previous_ = std::exchange(t_leak_check, this);
}

ScopedLeakCheck::~ScopedLeakCheck() {
  // A check that is off never took the pointer; writing its null `previous_` here would detach a
  // check that is still active.
  if (on_) t_leak_check = previous_;
}

void ScopedLeakCheck::check() {
  if (!on_) return;
  platform::StoppedProcesses left;
  for (const std::string& home : homes_) {
    auto stopped = platform::stop_descendants_with("HOME", home);
    left.count += stopped.count;
    for (auto& process : stopped.named) {
      // The count takes in every home's processes, while the names stop at one limit shared by all
      // homes, so the report can count more than it names.
      if (left.named.size() < platform::kMaxNamedProcesses)
        left.named.push_back(std::move(process));
    }
  }
  if (left.count == 0) return;
  std::string message = platform::stopped_report(left.count, left.named);
  // Trimmed so that the setting's line follows without a blank line between.
  if (message.ends_with('\n')) message.pop_back();
  fail(message + "\n(" + kLeaksVariable + "=fail)");
}

void note_home_made(const std::filesystem::path& home) {
  if (t_leak_check != nullptr) t_leak_check->homes_.push_back(platform::path_bytes(home));
}

}  // namespace gz::golden
