// The program's end by an ending signal, the same on every system: the run's handler, the stop of
// the contained groups and of the processes that left them, then the end by the signal.
#include "platform/ending_signals.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/contained_groups.hpp"
#include "platform/descendants.hpp"
#include "platform/standard_stream.hpp"

namespace gz::platform {
namespace {

struct HandlerSlot {
  std::mutex mutex;
  std::condition_variable never;
  InterruptHandler* handler = nullptr;
  // Whether the program's end has taken the handler: it is used until the program ends.
  bool taken = false;
};

// Set by the first ending signal, never cleared: the program ends by it.
std::atomic<bool> g_ending{false};

// Taken when the first signal arrives and around each step that must come wholly before it
// (unless_ending_signal).
std::mutex& arrival_lock() {
  static std::mutex lock;
  return lock;
}

struct LastWords {
  // An end by a signal waits for a writing of them under way, but not for ever (a standard
  // error that takes nothing): it tries the lock for a while.
  std::mutex lock;
  std::string (*words)() = nullptr;
  bool written = false;
};

LastWords& last_words() {
  static LastWords instance;
  return instance;
}

// How long an end by a signal waits for the last words that another thread is writing.
constexpr std::chrono::seconds kLastWordsPatience{1};

// How long the end by a second signal looks for processes that left their groups.
constexpr std::chrono::milliseconds kSecondSignalSweep{500};

HandlerSlot& handler_slot() {
  static HandlerSlot slot;
  return slot;
}

// The run's handler, taken for the program's end: a scope that begins or ends from now on waits
// for the program's end.
InterruptHandler* take_handler() {
  HandlerSlot& slot = handler_slot();
  const std::lock_guard lock(slot.mutex);
  slot.taken = true;
  return slot.handler;
}

void end_program(EndingSignal signal, InterruptHandler* handler) {
  if (handler != nullptr) handler->interrupted(signal);
  {
    // No child starts while the groups are stopped and the sweep looks for processes outside
    // them: a child started but not yet remembered would look like one that left its group.
    const StartsHeldBack held;
    stop_contained_groups(signal);
    (void)stop_descendants();
  }
  if (handler != nullptr) handler->finish();
  end_by(signal);
}

}  // namespace

InterruptHandlerScope::InterruptHandlerScope(InterruptHandler& handler) {
  HandlerSlot& slot = handler_slot();
  std::unique_lock lock(slot.mutex);
  // The program is ending without a run's handler: no run begins.
  slot.never.wait(lock, [&] { return !slot.taken; });
  slot.handler = &handler;
}

InterruptHandlerScope::~InterruptHandlerScope() {
  HandlerSlot& slot = handler_slot();
  std::unique_lock lock(slot.mutex);
  // The handler is in use by the program's end, which ends the program: wait for that.
  slot.never.wait(lock, [&] { return !slot.taken; });
  slot.handler = nullptr;
}

bool ending_signal_arrived() {
  return g_ending.load();
}

bool unless_ending_signal(const std::function<void()>& step) {
  const std::lock_guard hold(arrival_lock());
  if (g_ending.load()) return false;
  step();
  return true;
}

void set_last_words(std::string (*words)()) {
  LastWords& last = last_words();
  const std::lock_guard hold(last.lock);
  last.words = words;
}

void write_last_words() {
  LastWords& last = last_words();
  std::unique_lock hold(last.lock, std::try_to_lock);
  const auto until = std::chrono::steady_clock::now() + kLastWordsPatience;
  while (!hold.owns_lock() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    (void)hold.try_lock();
  }
  if (!hold.owns_lock() || last.written || last.words == nullptr) return;
  last.written = true;
  std::string text;
  try {
    text = last.words();
  } catch (const std::bad_alloc&) {
    text = "no memory was left for the program's last words\n";
  }
  // Nothing more can be done when standard error itself fails.
  (void)write_standard(StandardStream::Error, text);
}

void deliver_ending_signal(EndingSignal signal) {
  bool again = g_ending.load();
  if (!again) {
    // A step of unless_ending_signal under way ends first; none begins after this.
    const std::lock_guard hold(arrival_lock());
    again = g_ending.exchange(true);
  }
  if (again) {
    stop_contained_groups(signal);
    // What left the groups goes too, as far as a moment allows.
    (void)stop_descendants_within(kSecondSignalSweep);
    end_by(signal);
  }
  // Taken here, not on the end's thread, which may start late: a run that ended meanwhile (a
  // second signal kills its tools at once) would otherwise leave its scope and return its exit
  // status while the program's end is still to come.
  InterruptHandler* const handler = take_handler();
  try {
    // On a thread of its own, so that the receiving thread can take a second signal meanwhile.
    std::thread(end_program, signal, handler).detach();
  } catch (const std::system_error&) {
    // No thread to be had (a limit on processes): the end goes on here, the run's line and all;
    // a second signal waits for it.
    end_program(signal, handler);
  }
}

}  // namespace gz::platform
