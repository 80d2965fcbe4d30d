// RecordingSink: a ConsoleSink that keeps what a report wrote, colour calls shown inline.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "runner/console/console_sink.hpp"

namespace gz::test_support {

/// Records bytes as written and colour changes as "<fg N>" and "<reset>", so a red word reads
/// "<fg 1>FAILED<reset>". Can be told to fail from a given operation on, like a closed pipe.
class RecordingSink final : public ConsoleSink {
 public:
  /// Everything written, colour marks included.
  const std::string& text() const { return text_; }
  /// What was written since the last flush; empty when the writer flushed after its last piece.
  std::string_view unflushed() const { return std::string_view(text_).substr(flushed_size_); }
  std::size_t flush_count() const { return flush_count_; }

  /// Operations (writes, flushes, colour calls) are counted from 0 since the sink was made; the
  /// one numbered `operation` and every later one fail with a broken-pipe error and record
  /// nothing.
  void fail_from(std::size_t operation) { fail_from_ = operation; }
  /// Only the operation numbered `operation` fails, as a passing fault would.
  void fail_only(std::size_t operation) { fail_only_ = operation; }

  Result<Unit, Error> write_all(std::string_view bytes) override {
    if (failing()) return Err{broken_pipe()};
    text_ += bytes;
    return Unit{};
  }
  Result<Unit, Error> flush() override {
    if (failing()) return Err{broken_pipe()};
    flushed_size_ = text_.size();
    ++flush_count_;
    return Unit{};
  }
  Result<bool, Error> set_foreground(std::uint32_t color) override {
    if (failing()) return Err{broken_pipe()};
    text_ += "<fg " + std::to_string(color) + ">";
    return true;
  }
  Result<bool, Error> reset_color() override {
    if (failing()) return Err{broken_pipe()};
    text_ += "<reset>";
    return true;
  }

 private:
  bool failing() {
    const std::size_t number = operations_++;
    return (fail_from_ && number >= *fail_from_) || (fail_only_ && number == *fail_only_);
  }

  std::string text_;
  std::size_t flushed_size_ = 0;
  std::size_t flush_count_ = 0;
  std::size_t operations_ = 0;
  // The generic code, which every system compares equal to std::errc::broken_pipe (Windows's own
  // number 32 is another error).
  static Error broken_pipe() { return Error{std::make_error_code(std::errc::broken_pipe), {}, {}}; }

  std::optional<std::size_t> fail_from_;
  std::optional<std::size_t> fail_only_;
};

}  // namespace gz::test_support
