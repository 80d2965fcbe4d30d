// What a thread is on every system: moved, joined once, joined at its end.
#include "platform/thread.hpp"

#include <utility>

namespace gz::platform {

Thread::Thread(Native* started) noexcept : native_(started) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    native_ = std::move(other.native_);
  }
  return *this;
}
Thread::~Thread() {
  join();
}

void Thread::join() {
  native_.reset();  // Join waits for the thread's end
}

}  // namespace gz::platform
