// The suite's checks and how a failed one ends its test.
#include "runner/execution/failure.hpp"

#include "common/output_cut.hpp"
#include "runner/execution/failure_report.hpp"

namespace gz {

void fail(std::string message, std::source_location where) {
  write_failure_report(message, where);
  throw TestFailure(std::move(message), where);
}

std::string equality_failure_text(std::string_view left, std::string_view right,
                                  std::string_view message) {
  std::string text = "assertion `left == right` failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

std::string debug_text(std::int64_t value) {
  return std::to_string(value);
}

std::string debug_bytes(std::string_view bytes) {
  // A list of the first 64 KiB at most: a huge output makes a message (and the memory it takes)
  // about five times its size.
  const std::size_t shown = bytes.size() < kShownOutputLimit ? bytes.size() : kShownOutputLimit;
  std::string text = "[";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  if (shown < bytes.size()) {
    text += ", ...] ";
    text += cut_note(kShownOutputLimit, bytes.size());
  } else {
    text += "]";
  }
  return text;
}

void check_eq(std::int32_t left, std::int32_t right, std::string_view message,
              std::source_location where) {
  if (left != right)
    fail(equality_failure_text(debug_text(left), debug_text(right), message), where);
}

void check_eq_bytes(std::string_view left, std::string_view right, std::string_view message,
                    std::source_location where) {
  if (left != right) {
    fail(equality_failure_text(debug_bytes(left), debug_bytes(right), message), where);
  }
}

}  // namespace gz
