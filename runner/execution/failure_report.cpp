// Failure reports: formatted into one buffer and written in one piece so nothing splits them.
#include "runner/execution/failure_report.hpp"

#include <atomic>
#include <iostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/thread.hpp"
#include "runner/execution/thread_label.hpp"

namespace gz {
namespace {

// Trivially destructible, as every thread-local is (thread_label.cpp tells why): the position's
// file is a view and the preface a pointer to what the thread owns elsewhere.
thread_local std::optional<SourcePosition> t_test_position;
static_assert(std::is_trivially_destructible_v<decltype(t_test_position)>);
thread_local FailureReportPreface* t_preface = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_preface)>);
std::atomic<bool> g_note_written{false};
std::atomic<bool> g_backtraces_on{false};

// Written in pieces of at most this size, the first piece in one write when it fits, so that
// output of other threads cannot split a report.
constexpr std::size_t kSingleWrite = 512;

void write_in_pieces(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += kSingleWrite) {
    const std::string_view piece = text.substr(at, kSingleWrite);
    std::cerr.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

// Where the system cannot walk the stack, the report says so rather than staying silent.
std::string stack_backtrace_text() {
  const std::vector<std::string> frames = platform::stack_trace();
  if (frames.empty()) return "note: backtraces are not available on this platform\n";
  std::string text = "stack backtrace:\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    text += "  " + std::to_string(i) + ": " + frames[i] + "\n";
  }
  return text;
}

}  // namespace

void set_backtraces_on(bool on) {
  g_backtraces_on.store(on);
}
bool backtraces_on() {
  return g_backtraces_on.load();
}

void set_current_test_position(std::optional<SourcePosition> position) {
  t_test_position = position;
}
std::optional<SourcePosition> current_test_position() {
  return t_test_position;
}

void write_failure_report(std::string_view message, const std::source_location& where) {
  write_failure_report(message, SourcePosition{where.file_name(), where.line(), where.column()});
}

FailureReportPreface* set_failure_report_preface(FailureReportPreface* preface) {
  return std::exchange(t_preface, preface);
}

void write_failure_report(std::string_view message, const SourcePosition& where) {
  if (t_preface != nullptr) t_preface->write_before_report();
  const bool with_backtrace = backtraces_on();
  const bool with_note = !with_backtrace && !g_note_written.exchange(true);
  const std::string text =
      failure_report_text(current_thread_label(), platform::current_thread_id(), where.file,
                          where.line, where.column, message, with_note);
  write_in_pieces(text);
  if (with_backtrace) write_in_pieces(stack_backtrace_text());
  std::cerr.flush();
  std::cerr.clear();
}

}  // namespace gz
