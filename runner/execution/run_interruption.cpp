// The run's side of an ending signal: the queue's interruption, the line, the bounded wait.
#include "runner/execution/run_interruption.hpp"

#include <algorithm>
#include <utility>

#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/execution/user_lines.hpp"

namespace gz {

std::string interruption_line(std::string_view signal_name, std::vector<std::string> cut_off) {
  std::string line = "interrupted by " + std::string(signal_name);
  if (!cut_off.empty()) {
    std::sort(cut_off.begin(), cut_off.end());
    line += ": " + std::to_string(cut_off.size()) +
            (cut_off.size() == 1 ? " test did not finish: " : " tests did not finish: ");
    for (std::size_t i = 0; i < cut_off.size(); ++i) {
      if (i != 0) line += ", ";
      line += cut_off[i];
    }
  }
  line += '\n';
  return line;
}

void RunInterruption::interrupted(platform::EndingSignal signal) {
  const std::lock_guard lock(mutex_);
  signal_ = signal;
  at_ = std::chrono::steady_clock::now();
  if (queue_ != nullptr) queue_->interrupt();
}

void RunInterruption::finish() {
  std::unique_lock lock(mutex_);
  children_stopped_ = true;
  children_stopped_signal_.notify_all();
  // A dispatch under way ends the program itself once it has waited for the tests and written
  // the line; this waits for it no longer than that should take, or until the dispatch ended
  // without seeing the signal.
  dispatch_over_.wait_until(lock, at_ + kInterruptGrace + kInterruptAllowance,
                            [this] { return queue_ == nullptr; });
  write_line_locked(running_ != nullptr ? running_->names() : left_running_);
}

bool RunInterruption::unless_interrupted(const std::function<void()>& step) {
  const std::lock_guard lock(mutex_);
  if (signal_) return false;
  step();
  return true;
}

void RunInterruption::dispatch_started(ResultQueue& queue, const RunningTests& running) {
  const std::lock_guard lock(mutex_);
  queue_ = &queue;
  running_ = &running;
  if (signal_) queue.interrupt();
}

void RunInterruption::dispatch_ended() {
  {
    const std::lock_guard lock(mutex_);
    left_running_ = running_->names();
    queue_ = nullptr;
    running_ = nullptr;
  }
  dispatch_over_.notify_all();
}

std::optional<platform::EndingSignal> RunInterruption::signal() {
  const std::lock_guard lock(mutex_);
  return signal_;
}

std::chrono::steady_clock::time_point RunInterruption::grace_end() {
  const std::lock_guard lock(mutex_);
  return at_ + kInterruptGrace;
}

void RunInterruption::end_run(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                              RunReport& reports) {
  platform::EndingSignal signal;
  {
    std::unique_lock lock(mutex_);
    // The line comes last, after what the stop of the children has to say.
    children_stopped_signal_.wait_until(lock, at_ + kInterruptGrace + kInterruptAllowance,
                                        [this] { return children_stopped_; });
    std::vector<std::string> names;
    for (const CutOffTest& test : cut_off) names.emplace_back(test.entry.name);
    write_line_locked(std::move(names));
    signal = signal_.value_or(platform::EndingSignal{});
  }
  const std::string message = "interrupted by " + platform::ending_signal_name(signal);
  if (auto written = reports.run_cut_short(tally, cut_off, message); !written) {
    write_output_error(written.error());
  }
  platform::end_by(signal);
}

void RunInterruption::write_line_locked(std::vector<std::string> names) {
  if (line_written_ || !signal_) return;
  line_written_ = true;
  // Nothing more can be done when standard error itself fails.
  (void)platform::write_standard(
      platform::StandardStream::Error,
      interruption_line(platform::ending_signal_name(*signal_), std::move(names)));
}

}  // namespace gz
