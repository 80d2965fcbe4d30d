// The calling thread's label, a view of text that the thread owns elsewhere.
#include "runner/execution/thread_label.hpp"

#include <type_traits>

namespace gz {
namespace {

// Per-thread state is trivially destructible: with emulated thread-local storage (mingw-w64) a
// thread-local destructor can run after its storage is freed and corrupt the heap. Every test runs
// on a thread of its own, so when this label was a std::string (and the capture slot a
// std::shared_ptr) the Windows build crashed now and then in the system's heap code ("Unhandled
// page fault on write access to 0000000000000008") or hung on the heap's lock, on Windows as under
// wine; CI's rerun of failed tests hid it. Whatever a thread owns lives in a frame of its stack
// (ScopedThreadLabel); the thread-locals only point at it, and the assertions keep them so.
thread_local std::string_view t_thread_label = "<unnamed>";
static_assert(std::is_trivially_destructible_v<decltype(t_thread_label)>);

}  // namespace

void set_current_thread_label(std::string_view name) {
  t_thread_label = name;
}
std::string_view current_thread_label() {
  return t_thread_label;
}

}  // namespace gz
