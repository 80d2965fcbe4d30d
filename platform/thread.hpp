// Threads with a chosen stack size and an operating-system name, and the thread id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

/// A started thread, joined at the latest when it goes. Its moves, joins and end are the same on
/// every system; only the native thread and the end of one (`Join`) are the system's.
class Thread {
 public:
  struct Native;
  /// Waits for the native thread to end, then frees what the system kept for it.
  struct Join {
    void operator()(Native* native) const noexcept;
  };

  /// Takes over `started`, a thread that the system has started.
  explicit Thread(Native* started) noexcept;
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  /// Joins a thread that was not joined yet.
  ~Thread();

  void join();
  bool joinable() const { return native_ != nullptr; }

 private:
  std::unique_ptr<Native, Join> native_;
};

struct ThreadStartError {
  /// The system is short of a resource for now (POSIX EAGAIN, Windows out of memory or quota).
  bool temporary = false;
  Error error;
};

/// Starts `body` on a new thread with a stack of `stack_bytes` whose operating-system name is
/// `name`, shortened where the system limits the length. `body` must not throw.
Result<Thread, ThreadStartError> start_thread(const std::string& name, std::size_t stack_bytes,
                                              std::function<void()> body);

/// The operating system's number of the calling thread (gettid, GetCurrentThreadId).
std::uint64_t current_thread_id();

}  // namespace gz::platform
