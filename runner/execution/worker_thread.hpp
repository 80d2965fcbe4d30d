// The test worker: one test on a thread of its own, its printing captured, its outcome judged.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/thread.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The stack size of a worker thread.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{2} * 1024 * 1024;

/// The thread a test runs on. Joins on destruction if the runner has not waited for it.
class WorkerHandle {
 public:
  explicit WorkerHandle(platform::Thread thread) : thread_(std::move(thread)) {}

  /// Waits for the thread to end.
  void join() { thread_.join(); }

 private:
  platform::Thread thread_;
};

/// How a test function ended.
struct TestEnding {
  bool failed = false;
  /// The failure's text, when the thrown value carried one.
  std::optional<std::string> text;
  /// The thrown value's type, for a failure without text.
  std::string type_name;
};

/// Judges an ending against the entry's expected failure, then against the critical time of its
/// origin when the run ensures time limits.
TestOutcome classify(const TestEntry& entry, const TestEnding& ending,
                     const std::optional<TimeOptions>& time_options,
                     std::optional<Duration> duration);

/// Starts threads for start_test: platform::start_thread, or a stand-in.
using ThreadStarter = std::function<Result<platform::Thread, platform::ThreadStartError>(
    const std::string& name, std::size_t stack_bytes, std::function<void()> body)>;

/// Starts the test `entry`, the `id`-th kept test of the run. Exactly one CompletedTest for it
/// arrives on `queue`: at once for an ignored test (or when `run_tests` is off), else from the
/// worker thread named after the test, whose handle is returned. When the system is short of
/// threads for now, the test runs to its end on the calling thread and no handle is returned; any
/// other refusal ends the program ("failed to spawn thread to run test: ..."). `queue` must
/// outlive the worker.
std::optional<WorkerHandle> start_test(std::size_t id, const TestEntry& entry, bool run_tests,
                                       const RunOptions& options, ResultQueue& queue,
                                       const ThreadStarter& start_thread = platform::start_thread);

}  // namespace gz
