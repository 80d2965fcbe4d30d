// PlainSink: standard output without colours.
#include "runner/console/plain_sink.hpp"

#include "platform/standard_stream.hpp"
#include "runner/execution/capture.hpp"

namespace gz {

Result<Unit, Error> PlainSink::write_all(std::string_view bytes) {
  // Held back while the capture guard writes a dying test's output, so that no report text
  // lands inside or after it.
  const auto lock = lock_standard_streams();
  return platform::write_standard(platform::StandardStream::Output, bytes);
}

// The platform's standard output is unbuffered: every byte is already out.
Result<Unit, Error> PlainSink::flush() {
  return Unit{};
}

Result<bool, Error> PlainSink::set_foreground(std::uint32_t /*color*/) {
  return false;
}

Result<bool, Error> PlainSink::reset_color() {
  return false;
}

}  // namespace gz
