// Standard output and error as lines: while a run keeps them so, what goes to standard error while
// a line of standard output is being written waits for its end, so that when both streams reach
// one terminal or file no report line is cut by another thread's message.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/standard_stream.hpp"
#include "platform/standard_stream_system.hpp"

namespace gz::platform {
namespace {

// The most that standard error keeps back; past it, a message is written at once after all.
constexpr std::size_t kMostHeld = std::size_t{1} << 20;

// How long the program's end waits for the lock to write what is kept back: 200 ms.
constexpr int kReleaseAttempts = 100;
constexpr std::chrono::milliseconds kReleasePause{2};

struct Lines {
  std::mutex mutex;
  // How many KeptLines live; while none does, both streams are written at once.
  int keepers = 0;
  // The last byte written to standard output while lines are kept was not a line feed.
  bool output_open = false;
  // Writes to standard output under way, which hold no lock while the system takes them (a
  // reader that has stopped reading must not stop the other threads' messages too).
  int output_writing = 0;
  // Standard error's bytes that wait for the line to end.
  std::string held;
};

// Never destroyed: a thread may still write while the program exits.
Lines& lines() {
  static Lines* const kept = [] {
    auto* made = new Lines;
    // An exit from within a run (a fatal error) still writes what waits.
    std::atexit(release_standard_error);
    return made;
  }();
  return *kept;
}

// Writes the bytes kept back; the caller holds the lock.
void write_held(Lines& state) {
  if (state.held.empty()) return;
  (void)write_standard_directly(StandardStream::Error, state.held);
  state.held.clear();
}

}  // namespace

Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes) {
  Lines& state = lines();
  if (stream == StandardStream::Error) {
    // Written under the lock, so that no line of standard output starts in the middle of it.
    const std::lock_guard lock(state.mutex);
    if (state.keepers > 0 && (state.output_open || state.output_writing > 0) &&
        state.held.size() + bytes.size() <= kMostHeld) {
      try {
        state.held.append(bytes);
        return Unit{};
      } catch (const std::bad_alloc&) {
        // No memory to keep it: written now, even inside the line.
      }
    }
    return write_standard_directly(StandardStream::Error, bytes);
  }
  {
    const std::lock_guard lock(state.mutex);
    if (state.keepers == 0) return write_standard_directly(StandardStream::Output, bytes);
    ++state.output_writing;
  }
  auto written = write_standard_directly(StandardStream::Output, bytes);
  const std::lock_guard lock(state.mutex);
  --state.output_writing;
  if (state.keepers > 0) {
    if (!written) {
      state.output_open = false;  // nothing more of this line will come
    } else if (!bytes.empty()) {
      state.output_open = bytes.back() != '\n';
    }
  }
  if (!state.output_open && state.output_writing == 0) write_held(state);
  return written;
}

KeptLines::KeptLines() {
  Lines& state = lines();
  const std::lock_guard lock(state.mutex);
  ++state.keepers;
}

KeptLines::~KeptLines() {
  Lines& state = lines();
  const std::lock_guard lock(state.mutex);
  if (--state.keepers > 0) return;
  // A line the run left unfinished is no reason to keep back what comes after it.
  state.output_open = false;
  write_held(state);
}

void release_standard_error() {
  Lines& state = lines();
  // The program is ending: a thread that holds the lock while a reader of standard error has
  // stopped reading must not keep it from its end, so the lock is waited for only a moment.
  std::unique_lock lock(state.mutex, std::defer_lock);
  for (int attempt = 0; !lock.try_lock(); ++attempt) {
    if (attempt == kReleaseAttempts) return;
    std::this_thread::sleep_for(kReleasePause);
  }
  write_held(state);
}

}  // namespace gz::platform
