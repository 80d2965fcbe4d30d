// The program's end by an ending signal, the same on every system: the run's handler, the stop of
// the contained groups and of the processes that left them, then the end by the signal.
#include "platform/ending_signals.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/contained_groups.hpp"
#include "platform/descendants.hpp"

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

// How long the end by a second signal looks for processes that left their groups.
constexpr std::chrono::milliseconds kSecondSignalSweep{500};

HandlerSlot& handler_slot() {
  static HandlerSlot slot;
  return slot;
}

void end_program(EndingSignal signal) {
  InterruptHandler* handler = nullptr;
  {
    HandlerSlot& slot = handler_slot();
    const std::lock_guard lock(slot.mutex);
    handler = slot.handler;
    slot.taken = true;
  }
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

void deliver_ending_signal(EndingSignal signal) {
  if (g_ending.exchange(true)) {
    stop_contained_groups(signal);
    // What left the groups goes too, as far as a moment allows.
    (void)stop_descendants_within(kSecondSignalSweep);
    end_by(signal);
  }
  try {
    // On a thread of its own, so that the receiving thread can take a second signal meanwhile.
    std::thread(end_program, signal).detach();
  } catch (const std::system_error&) {
    // No thread to be had (a limit on processes): the end goes on here, the run's line and all;
    // a second signal waits for it.
    end_program(signal);
  }
}

}  // namespace gz::platform
