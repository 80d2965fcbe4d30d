// What a failing test leaves behind when it throws: its text, its type, and the report it needs.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace gz {

struct FailurePayload {
  /// The failure's text, when the thrown value carries one: a TestFailure's message, an
  /// exception's what(), a thrown string.
  std::optional<std::string> text;
  /// The thrown value's type as the source spells it, where the toolchain can tell.
  std::string type_name;
  /// Whether the failure wrote its own report before it was thrown (a TestFailure does).
  bool reported = false;
  /// The message of the failure report for a failure that has not written its own.
  std::string report_message;
};

/// Reads what `thrown` holds. Must not be given a null pointer.
FailurePayload failure_payload(const std::exception_ptr& thrown);

}  // namespace gz
