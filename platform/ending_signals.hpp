// The signals that end the program (POSIX: SIGINT, SIGQUIT, SIGHUP and SIGTERM; Windows: Ctrl-C,
// Ctrl-Break and the console's close), received by one thread of their own as ordinary code: the
// contained children are stopped, the run ends what it can within a grace, and the program then
// ends by the signal.
#pragma once

#include <functional>
#include <string>

#include "platform/ending_signal.hpp"

namespace gz::platform {

/// The signal's name as the program writes it: "SIGINT", "SIGQUIT", "SIGHUP", "SIGTERM";
/// "Ctrl-C", "Ctrl-Break", "console close".
std::string ending_signal_name(EndingSignal signal);

/// What a run does with an ending signal, on the thread that takes it in.
class InterruptHandler {
 public:
  virtual ~InterruptHandler() = default;
  /// First of all, before any child is stopped: whatever ends from now on was cut off.
  virtual void interrupted(EndingSignal signal) = 0;
  /// Once the children are stopped: the rest of the run's ending, bounded in time. The program
  /// ends by the signal when this returns, unless this ended it first.
  virtual void finish() = 0;
};

/// Makes `handler` the run's while this lives. A scope that begins or ends once an ending signal
/// has reached deliver_ending_signal waits there for the program's end, even before the end's own
/// thread has started: a run that ends then never returns its exit status.
class InterruptHandlerScope {
 public:
  explicit InterruptHandlerScope(InterruptHandler& handler);
  ~InterruptHandlerScope();
  InterruptHandlerScope(const InterruptHandlerScope&) = delete;
  InterruptHandlerScope& operator=(const InterruptHandlerScope&) = delete;
};

/// Holds the ending signals back from the calling thread, and so from every thread it starts
/// later, and starts the thread that takes them in (POSIX); installs the console's control
/// handler (Windows). Call first thing in main, before any other thread exists. Where the thread
/// cannot be started, see ending_signals_wait_untaken. A signal that is
/// ignored at that moment stays ignored. Children start with the default mask and actions. A
/// program that never calls this (the project's own test binary) is ended by the signals as by
/// default; its contained starts work all the same.
void receive_ending_signals();

/// Whether no thread could be started to take the ending signals in (POSIX, under a limit on
/// processes): they are then held back, pending, until a thread that waits takes them in with
/// take_pending_ending_signal. Always false on Windows.
bool ending_signals_wait_untaken();

/// Where the ending signals wait untaken: delivers one that came (deliver_ending_signal) on the
/// calling thread, whose work may then end with the program's. The places where a run waits call
/// it (between tests, and at least every tenth of a second while a child runs), so that an
/// interrupt is still handled as the run promises. Otherwise nothing.
void take_pending_ending_signal();

/// What the receiving thread does with an ending signal, and the way in for a program that takes
/// one in otherwise. The first starts the program's end on a thread of its own and returns: the
/// run's handler hears of it, every contained child's group gets the signal and is killed (a
/// group started later is killed at once), the processes that left their groups are stopped,
/// the handler finishes, and the program ends by the signal. A second one while that goes on
/// kills the groups again and ends the program at once, by that signal.
void deliver_ending_signal(EndingSignal signal);

/// Whether an ending signal has reached deliver_ending_signal: the program is ending, and what a
/// test writes into its captured output from now on is never shown.
bool ending_signal_arrived();

/// Runs `step` unless an ending signal has reached deliver_ending_signal, under a lock that the
/// signal's arrival takes, so that the signal comes wholly before the step or after it: for what
/// must not happen once the program is ending (a blessed file taking its place, which only a test
/// that finished may do). Answers whether it ran. `step` is short and waits for no signal.
bool unless_ending_signal(const std::function<void()>& step);

/// What the program writes last on standard error, however it ends: `words` gives the text (the
/// summary of blessing). Written once, by write_last_words or, when the program ends by an ending
/// signal, by end_by; set once, before the run.
void set_last_words(std::string (*words)());

/// Writes the last words now unless they were written; nothing when none were set.
void write_last_words();

/// Ends the program as the signal ends it when nothing handles it: POSIX by the signal with its
/// default action, so that a shell sees 128 + its number; Windows with STATUS_CONTROL_C_EXIT.
/// A contained start under way is let finish first, so that its group is stopped. The last words
/// (set_last_words) come after everything else it writes.
[[noreturn]] void end_by(EndingSignal signal);

}  // namespace gz::platform
