// ConsoleAttributeSink: colours by setting the console's text attributes, never by bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "runner/console/byte_output.hpp"
#include "runner/console/console_sink.hpp"

namespace gz {

/// The console's text attributes of standard output.
class ConsoleAttributes {
 public:
  virtual ~ConsoleAttributes() = default;
  /// The attribute word in force; none when standard output is not a console.
  virtual std::optional<std::uint16_t> current() = 0;
  /// Sets the attribute word; a refusal is ignored.
  virtual void apply(std::uint16_t attributes) = 0;
};

/// The console of this process (on POSIX: never a console).
ConsoleAttributes& system_console_attributes();

/// The console's attribute bits (1 blue, 2 green, 4 red, 8 intensity) of a colour number, and
/// back: the two orders of the colour bits are each other's mirror.
std::uint16_t console_bits_of_color(std::uint32_t color);
std::uint32_t color_of_console_bits(std::uint16_t bits);

class ConsoleAttributeSink final : public ConsoleSink {
 public:
  /// Reads the console's colours as the defaults (7 on 0 when it is not a console). `output` and
  /// `console` must outlive the sink.
  ConsoleAttributeSink(ByteOutput& output, ConsoleAttributes& console);

  Result<Unit, Error> write_all(std::string_view bytes) override;
  Result<Unit, Error> flush() override;
  /// Always honoured: answers true even when the console refuses.
  Result<bool, Error> set_foreground(std::uint32_t color) override;
  Result<bool, Error> reset_color() override;

  std::uint32_t default_foreground() const { return default_foreground_; }
  std::uint32_t default_background() const { return default_background_; }

 private:
  void apply();

  ByteOutput& output_;
  ConsoleAttributes& console_;
  std::uint32_t default_foreground_ = 7;
  std::uint32_t default_background_ = 0;
  std::uint32_t foreground_ = 7;
  std::uint32_t background_ = 0;
};

}  // namespace gz
