// Ending signals on Windows: the console's control events (Ctrl-C, Ctrl-Break, the console's
// close), which the system hands to a handler on a thread of its own.
#include <atomic>
#include <string>

#include "platform/abrupt_end.hpp"
#include "platform/contained_groups.hpp"
#include "platform/ending_signals.hpp"
#include "platform/standard_stream.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// What a program that Ctrl-C ends exits with.
constexpr UINT kControlCExit = 0xC000013A;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      deliver_ending_signal({static_cast<int>(event)});
      // The program ends from the thread that handles the signal; returning would let the system
      // end it first (at once, after a close).
      for (;;) ::Sleep(INFINITE);
    default:
      return FALSE;
  }
}

}  // namespace

std::string ending_signal_name(EndingSignal signal) {
  switch (signal.number) {
    case CTRL_C_EVENT:
      return "Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
      return "console close";
    default:
      return "console event " + std::to_string(signal.number);
  }
}

void receive_ending_signals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  // A Ctrl-C that the program's starter turned off stays off: the handler does not change that.
  (void)::SetConsoleCtrlHandler(on_console_event, TRUE);
}

// The console's handler runs on a thread the system makes for it: nothing waits to be taken in.
bool ending_signals_wait_untaken() {
  return false;
}

void take_pending_ending_signal() {}

void end_by(EndingSignal /*signal*/) {
  // What standard error kept back for an unfinished report line (the run's line naming the tests
  // it cut off, as a rule) is written before the program goes.
  release_standard_error();
  // A contained start under way remembers its job first, and so stops it: none is left behind.
  const StartsHeldBack no_starts;
  // What the run's owners had no time to remove goes now: their processes are stopped.
  remove_for_abrupt_end();
  // The program's last words (set_last_words) come after everything else it wrote.
  write_last_words();
  // At once, as the default handler would, but without running the C library's exit handlers
  // while other threads may hold its locks. Every job ends as its last handle closes.
  ::TerminateProcess(::GetCurrentProcess(), kControlCExit);
  ::ExitProcess(kControlCExit);
}

}  // namespace gz::platform
