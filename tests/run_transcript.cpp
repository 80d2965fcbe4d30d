// The transcript of a test's tool runs, written before its failure report.
#include "tests/run_transcript.hpp"

#include <exception>
#include <iostream>
#include <type_traits>
#include <utility>

#include "common/visible_text.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// Trivially destructible, as every thread-local must be.
thread_local ScopedTranscript* t_transcript = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_transcript)>);

// A UTF-8 sequence that starts before the cut is shown whole: it has at most three more bytes.
constexpr std::size_t kLongestSequenceRest = 3;

std::string output_section(std::string_view name, std::string_view start, std::size_t size) {
  std::string text(name);
  text += ": ";
  if (size == 0) return text + "empty\n";
  text += std::to_string(size) + (size == 1 ? " byte" : " bytes");
  const bool cut = size > kTranscriptOutputLimit;
  if (cut) text += ", the first " + std::to_string(kTranscriptOutputLimit) + " shown";
  text += '\n';
  // Each line of the output behind a bar, so that no output reads as the suite's own lines.
  const std::string shown = visible_text(start, kTranscriptOutputLimit);
  std::size_t at = 0;
  while (at < shown.size()) {
    const std::size_t end = shown.find('\n', at);
    const std::size_t next = end == std::string::npos ? shown.size() : end + 1;
    text += "| ";
    text.append(shown, at, next - at);
    at = next;
  }
  if (shown.back() != '\n') text += '\n';
  if (cut) {
    text += cut_note(kTranscriptOutputLimit, size) + "\n";
  } else if (start.back() != '\n') {
    text += "(no line break at the end)\n";
  }
  return text;
}

}  // namespace

std::string transcript_start(std::string_view bytes) {
  return std::string(bytes.substr(0, kTranscriptOutputLimit + kLongestSequenceRest));
}

std::string transcript_block(std::size_t number, const TranscriptRun& run) {
  std::string text = "==== child " + std::to_string(number) + ": " + run.command + "\n";
  text += "home: " + (run.home.empty() ? std::string("none") : run.home) + "\n";
  text += run.ending + "\n";
  if (run.has_outputs) {
    text += output_section("stdout", run.stdout_start, run.stdout_size);
    text += output_section("stderr", run.stderr_start, run.stderr_size);
  }
  return text;
}

ScopedTranscript::ScopedTranscript() {
  const auto on = transcript();
  on_ = on && *on;
  if (!on_) return;
  previous_ = std::exchange(t_transcript, this);
  previous_preface_ = set_failure_report_preface(this);
  exceptions_when_made_ = std::uncaught_exceptions();
}

ScopedTranscript::~ScopedTranscript() {
  if (!on_) return;
  set_failure_report_preface(previous_preface_);
  t_transcript = previous_;
  // Anything but a failed check ends the test by an exception that the runner reports once it has
  // left the test: what ran goes before that report too.
  if (std::uncaught_exceptions() > exceptions_when_made_) {
    try {
      write_before_report();
    } catch (...) {  // a transcript that cannot be written gives way to the report
    }
  }
}

void ScopedTranscript::write_before_report() {
  std::string text;
  for (; written_ < runs_.size(); ++written_)
    text += transcript_block(written_ + 1, runs_[written_]);
  for (const std::string& note : notes_) text += note;
  notes_.clear();
  std::cerr << text;
  std::cerr.flush();
}

bool transcript_recording() {
  return t_transcript != nullptr;
}

void record_transcript_run(TranscriptRun run) {
  if (t_transcript != nullptr) t_transcript->runs_.push_back(std::move(run));
}

void add_transcript_note(std::string note) {
  if (t_transcript != nullptr) t_transcript->notes_.push_back(std::move(note));
}

}  // namespace gz::golden
