// The failure report a failing thread writes.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace gz {

/// The environment variable that turns backtraces on in place of the one-time note.
inline constexpr std::string_view kBacktraceVariable = "GOLDEN_TEST_BACKTRACE";

/// Names the calling thread in failure reports ("main" for the runner, the test's name for a
/// worker). A thread never named reports as "<unnamed>". The thread keeps only a view: the text
/// must stay valid until the label is changed again or the thread ends.
void set_current_thread_label(std::string_view name);
std::string_view current_thread_label();

/// Labels the calling thread for as long as it lives, then gives back the previous label, so that
/// a thread drops its view of text it owns before that text goes.
class ScopedThreadLabel {
 public:
  explicit ScopedThreadLabel(std::string_view name) : previous_(current_thread_label()) {
    set_current_thread_label(name);
  }
  ScopedThreadLabel(const ScopedThreadLabel&) = delete;
  ScopedThreadLabel& operator=(const ScopedThreadLabel&) = delete;
  ~ScopedThreadLabel() { set_current_thread_label(previous_); }

 private:
  std::string_view previous_;
};

/// A source file as the report shows it: relative paths with the platform's separator.
std::string display_source_file(std::string_view file);

/// "\nthread '{thread}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n", plus the note
/// line when `with_note`.
std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note);

/// The first line of the message of the first failure report in `output` (a test's captured
/// output); none when `output` holds no report.
std::optional<std::string_view> failure_message_line(std::string_view output);

/// A position in the suite's sources, as a failure report names it.
struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

/// Writes the report for a failure of the calling thread to its standard error stream (which the
/// test worker may be capturing). Only the first report of the process carries the note line, and
/// none does while backtraces are on; then the call stack follows the message instead. Errors of
/// the write are ignored.
void write_failure_report(std::string_view message, const std::source_location& where);
void write_failure_report(std::string_view message, const SourcePosition& where);

/// The declaration of the test the calling thread runs, which a report names for a failure that
/// carries no position of its own (a thrown exception). None on threads that run no test.
void set_current_test_position(std::optional<SourcePosition> position);
std::optional<SourcePosition> current_test_position();

/// What a test's own code writes into its output just before each failure report of its thread,
/// so that the report ends what the test wrote (the runs of a tool, say).
class FailureReportPreface {
 public:
  virtual void write_before_report() = 0;

 protected:
  FailureReportPreface() = default;
  FailureReportPreface(const FailureReportPreface&) = default;
  FailureReportPreface& operator=(const FailureReportPreface&) = default;
  ~FailureReportPreface() = default;
};

/// Sets the calling thread's preface (none with nullptr) and gives the one it replaces. The thread
/// keeps only the pointer: its owner sets the previous one back before the preface goes.
FailureReportPreface* set_failure_report_preface(FailureReportPreface* preface);

/// Whether failure reports carry call stacks in place of the one-time note: off until the entry
/// sets what the backtrace variable asks for.
void set_backtraces_on(bool on);
bool backtraces_on();

}  // namespace gz
