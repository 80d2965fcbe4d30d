// The failure report a failing thread writes.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>

#include "runner/vocabulary/failure_report_text.hpp"

namespace gz {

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
