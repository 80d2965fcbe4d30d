// The transcript of a golden test's tool runs: with GOLDEN_TRANSCRIPT=1, a failing test's output
// shows every child it started (command, home, how it ended, both outputs) before its failure
// report. A passing test shows nothing of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_cut.hpp"
#include "runner/execution/failure_report.hpp"

namespace gz::golden {

/// How much of each output a block shows; the rest is cut with a note of the full size.
inline constexpr std::size_t kTranscriptOutputLimit = kShownOutputLimit;

/// One child as the transcript shows it.
struct TranscriptRun {
  std::string command;  // as a POSIX shell reads it back
  std::string home;     // the HOME it was given; empty without one
  std::string ending;   // "exit code: 1", "ran out of time: ...", "could not start: ..."
  bool has_outputs = false;
  // The first bytes of each output (as many as a block shows, and a cut sequence's rest).
  std::string stdout_start;
  std::string stderr_start;
  std::size_t stdout_size = 0;
  std::size_t stderr_size = 0;
};

/// A block of the transcript: the run's number (from 1) and everything known of it.
std::string transcript_block(std::size_t number, const TranscriptRun& run);

/// The first bytes of an output that a block needs.
std::string transcript_start(std::string_view bytes);

/// Records the runs of the calling thread while it lives, when GOLDEN_TRANSCRIPT is `1`; writes
/// the blocks not yet written, then any notes, to standard error (the test's captured output)
/// just before each failure report of the thread, and when an exception ends its life.
class ScopedTranscript final : public FailureReportPreface {
 public:
  ScopedTranscript();
  ScopedTranscript(const ScopedTranscript&) = delete;
  ScopedTranscript& operator=(const ScopedTranscript&) = delete;
  ~ScopedTranscript();

  void write_before_report() override;

 private:
  friend void record_transcript_run(TranscriptRun run);
  friend void add_transcript_note(std::string note);

  bool on_ = false;
  int exceptions_when_made_ = 0;
  FailureReportPreface* previous_preface_ = nullptr;
  ScopedTranscript* previous_ = nullptr;
  std::vector<TranscriptRun> runs_;
  std::size_t written_ = 0;
  std::vector<std::string> notes_;
};

/// Whether the calling thread records a transcript now.
bool transcript_recording();
/// Adds a run to the calling thread's transcript; nothing without one.
void record_transcript_run(TranscriptRun run);
/// Adds text that follows the blocks at the next failure (a diff); nothing without a transcript.
void add_transcript_note(std::string note);

/// Runs the golden case `Case` with a transcript of its runs.
template <void (*Case)()>
void with_transcript() {
  const ScopedTranscript transcript;
  Case();
}

}  // namespace gz::golden
