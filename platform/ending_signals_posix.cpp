// Ending signals on POSIX: held back from every thread from the start of main and taken in by
// one thread with sigwait, so that no handler ever runs in the middle of another thread's work;
// where no such thread can be had, taken in by the threads that wait.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/abrupt_end.hpp"
#include "platform/child_ending.hpp"
#include "platform/contained_groups.hpp"
#include "platform/ending_signals.hpp"
#include "platform/standard_stream.hpp"

namespace gz::platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// The signals held back with no thread to take them in: they stay pending until a waiting thread
// asks for them (take_pending_ending_signal). Written once, before `untaken` is set.
sigset_t g_untaken_signals;
std::atomic<bool> g_untaken{false};

}  // namespace

std::string ending_signal_name(EndingSignal signal) {
  return signal_name(signal.number);
}

void receive_ending_signals() {
  static std::once_flag started;
  std::call_once(started, [] {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndingSignals) {
      struct sigaction current {};
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      // Ignored when the program started (nohup, a shell's trap ''): it stays ignored.
      if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
      sigaddset(&held, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    try {
      std::thread([held] {
        for (;;) {
          int signal_number = 0;
          if (::sigwait(&held, &signal_number) == 0) deliver_ending_signal({signal_number});
        }
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had (a limit on processes): the signals stay held back and the threads
      // that wait take them in, so that the run still names what it cut off and removes its
      // homes, as it would not if a signal's default action ended the program.
      g_untaken_signals = held;
      g_untaken.store(true);
    }
  });
}

bool ending_signals_wait_untaken() {
  return g_untaken.load();
}

void take_pending_ending_signal() {
  if (!g_untaken.load()) return;
  const timespec now{};
  const int signal_number = ::sigtimedwait(&g_untaken_signals, nullptr, &now);
  if (signal_number > 0) deliver_ending_signal({signal_number});
}

void end_by(EndingSignal signal) {
  // What standard error kept back for an unfinished report line (the run's line naming the tests
  // it cut off, as a rule) is written before the program goes.
  release_standard_error();
  // A contained start under way remembers its group first, and so stops it: none is left behind.
  const StartsHeldBack no_starts;
  // What the run's owners had no time to remove goes now: their processes are stopped.
  remove_for_abrupt_end();
  // The program's last words (set_last_words) come after everything else it wrote.
  write_last_words();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal.number, &default_action, nullptr);
  // Held back on every thread: sent to this one and let through here, it ends the program with
  // its default action.
  ::raise(signal.number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal.number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal.number);
}

}  // namespace gz::platform
