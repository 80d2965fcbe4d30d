// PlainSink: standard output as it is, with no way to colour it.
#pragma once

#include "runner/console/console_sink.hpp"

namespace gz {

/// Writes bytes unchanged and unbuffered to standard output. Colour requests change nothing and
/// answer false; flushing has nothing to do.
class PlainSink final : public ConsoleSink {
 public:
  Result<Unit, Error> write_all(std::string_view bytes) override;
  Result<Unit, Error> flush() override;
  Result<bool, Error> set_foreground(std::uint32_t color) override;
  Result<bool, Error> reset_color() override;
};

}  // namespace gz
