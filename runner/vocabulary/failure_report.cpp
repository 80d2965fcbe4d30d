// Failure reports: formatted into one buffer and written in one piece so nothing splits them.
#include "runner/vocabulary/failure_report.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/thread.hpp"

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

void set_current_thread_label(std::string_view name) {
  t_thread_label = name;
}
std::string_view current_thread_label() {
  return t_thread_label;
}

void set_current_test_position(std::optional<SourcePosition> position) {
  t_test_position = position;
}
std::optional<SourcePosition> current_test_position() {
  return t_test_position;
}

std::string display_source_file(std::string_view file) {
  std::string text(file);
  constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if constexpr (kSeparator != '/') {
    for (char& c : text) {
      if (c == '/') c = kSeparator;
    }
  }
  return text;
}

std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note) {
  std::string text = "\nthread '";
  text += thread;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  text += "' (";
  text += std::to_string(id);
  text += ") panicked at ";
  text += display_source_file(file);
  text += ':';
  text += std::to_string(line);
  text += ':';
  text += std::to_string(column);
  text += ":\n";
  text += message;
  text += "\n";
  if (with_note) {
    text += "note: run with `";
    text += kBacktraceVariable;
    text += "=1` environment variable to display a backtrace\n";
  }
  return text;
}

std::optional<std::string_view> failure_message_line(std::string_view output) {
  constexpr std::string_view kStart = "\nthread '";
  // The first report is the test's own: a message after it may quote a tool's output, which can
  // hold anything, a forged report included. A transcript before it shows each line of a tool's
  // output behind "| ", so that no forged report starts a line there.
  for (std::size_t at = output.find(kStart); at != std::string_view::npos;
       at = output.find(kStart, at + 1)) {
    const std::size_t header_end = output.find('\n', at + 1);
    if (header_end == std::string_view::npos) return std::nullopt;
    const std::string_view header = output.substr(at + 1, header_end - at - 1);
    if (header.find("' (") == std::string_view::npos ||
        header.find(") panicked at ") == std::string_view::npos || !header.ends_with(':')) {
      continue;
    }
    const std::string_view rest = output.substr(header_end + 1);
    return rest.substr(0, rest.find('\n'));
  }
  return std::nullopt;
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
