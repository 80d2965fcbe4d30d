// Per-thread capture of what tests print through std::cout, std::cerr and std::clog.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "runner/console/standard_output.hpp"

namespace gz {

/// One test's captured bytes, shared by the threads of that test. Every access is locked, so
/// writes of several threads land whole and in the order they were made.
class CapturedOutput {
 public:
  void append(std::string_view bytes);
  /// A copy of everything written so far.
  std::string contents() const;
  /// Moves everything written so far out, leaving the buffer empty.
  std::string take();

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
};

/// The buffer a thread's printing goes to; empty for a thread whose printing is not captured.
using CaptureSlot = std::shared_ptr<CapturedOutput>;

/// Makes std::cout, std::cerr and std::clog write through the calling thread's capture slot.
/// Threads with an empty slot write straight to the process's standard output or error, without
/// buffering, so that their text keeps its order against reports written to the same handles.
/// Writes through C stdio or straight to the handles are not captured. Safe to call repeatedly.
void install_capture_streams();

/// The calling thread's capture slot.
CaptureSlot current_capture_slot();

/// Points the calling thread's capture slot at a buffer for as long as it lives, then back at the
/// previous one. The scope owns the slot: the thread itself keeps only a plain pointer to it, so
/// that nothing a thread owns is left for the end of the thread to free.
class ScopedCaptureSlot {
 public:
  explicit ScopedCaptureSlot(CaptureSlot slot);
  ScopedCaptureSlot(const ScopedCaptureSlot&) = delete;
  ScopedCaptureSlot& operator=(const ScopedCaptureSlot&) = delete;
  ~ScopedCaptureSlot();

 private:
  CaptureSlot slot_;
  const CaptureSlot* previous_;
};

/// Installs the capture guard in front of std::terminate and switches capture inheritance on (see
/// CapturedThread). When a failure ends the process, the guard keeps the standard streams to
/// itself, writes the failing thread's captured output to standard output, then the failure
/// report to standard error (unless the failure has written its own into the captured output
/// already), and ends the process. Safe to call repeatedly.
void install_capture_guard();

/// Whether threads started through CapturedThread take over their starter's capture slot.
bool capture_inheritance_on();

/// The slot a thread started now by the calling thread inherits: the caller's own while capture
/// inheritance is on, else none.
CaptureSlot inherited_capture_slot();

/// A thread whose printing goes where its starter's goes: a thread a test starts this way writes
/// into the test's captured output (output written after the test has ended is lost). std::thread
/// cannot be made to do this, so tests that print from threads of their own start them this way.
/// Joins on destruction, as std::jthread does.
class CapturedThread {
 public:
  CapturedThread() = default;
  template <class Body>
  explicit CapturedThread(Body&& body)
      : thread_([slot = inherited_capture_slot(), body = std::forward<Body>(body)]() mutable {
          const ScopedCaptureSlot capture(std::move(slot));
          std::invoke(body);
        }) {}

  bool joinable() const { return thread_.joinable(); }
  void join() { thread_.join(); }
  void detach() { thread_.detach(); }

 private:
  std::jthread thread_;
};

}  // namespace gz
