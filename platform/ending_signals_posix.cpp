#include "platform/ending_signals_posix.hpp"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/descendants.hpp"
#include "platform/process.hpp"

namespace gz::platform {
namespace {

// Slots that the handler can read without a lock.
constexpr std::size_t kGroupSlots = 1024;
std::atomic<pid_t> live_groups[kGroupSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Contained children no longer share the terminal's process group, so the program passes these
// on itself.
constexpr int kForwardedSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

extern "C" void forward_and_end(int signal_number) {
  const int saved_errno = errno;
  for (const auto& slot : live_groups) {
    if (const pid_t group = slot.load(); group > 0) ::kill(-group, signal_number);
  }
  // A child may ignore or outlast the signal; nothing outlives the program.
  for (const auto& slot : live_groups) {
    if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGKILL);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs; delivered, with its default action, as it returns.
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void forward_ending_signals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal_number : kForwardedSignals) {
      struct sigaction current {};
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      // An ignored or already handled signal is left as the program's owner set it.
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = forward_and_end;
      sigemptyset(&handler.sa_mask);
      for (const int other : kForwardedSignals) sigaddset(&handler.sa_mask, other);
      ::sigaction(signal_number, &handler, nullptr);
    }
  });
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kForwardedSignals) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void remember_group(pid_t group) {
  for (auto& slot : live_groups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return;
  }
}

void forget_group(pid_t group) {
  for (auto& slot : live_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

bool is_held_group(std::int64_t group) {
  for (const auto& slot : live_groups) {
    if (group > 0 && slot.load() == group) return true;
  }
  return false;
}

}  // namespace gz::platform
