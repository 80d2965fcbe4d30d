// ConsoleAttributeSink: the colour numbers mirrored into the console's attribute bits, set and
// reset.
#include "runner/console/console_attribute_sink.hpp"

#include <array>

#include "platform/console.hpp"

namespace gz {
namespace {

// Colour numbers count red as 1 and blue as 4; the console's bits the other way round.
constexpr std::array<std::uint16_t, 8> kMirror = {0, 4, 2, 6, 1, 5, 3, 7};

// Holds no data and only forwards to the platform layer, so one shared instance serves every
// caller.
class SystemConsoleAttributes final : public ConsoleAttributes {
 public:
  std::optional<std::uint16_t> current() override { return platform::console_text_attributes(); }
  void apply(std::uint16_t attributes) override {
    platform::set_console_text_attributes(attributes);
  }
};

}  // namespace

ConsoleAttributes& system_console_attributes() {
  static SystemConsoleAttributes console;
  return console;
}

std::uint16_t console_bits_of_color(std::uint32_t color) {
  // The table swaps the red and blue bits, and colours from 8 up add the intensity bit: 1 gives 4,
  // and 9 gives 4 | 8 = 12.
  return static_cast<std::uint16_t>(kMirror[color % 8] | (color >= 8 ? 8 : 0));
}

std::uint32_t color_of_console_bits(std::uint16_t bits) {
  // The same table undoes itself: 12 gives 8 | kMirror[4] = 9.
  return (bits & 8U) | kMirror[bits & 7U];
}

ConsoleAttributeSink::ConsoleAttributeSink(ByteOutput& output, ConsoleAttributes& console)
    : output_(output), console_(console) {
  if (const auto attributes = console_.current()) {
    // The low four bits are the foreground and the next four the background: 0x1E reads as colour
    // 11 on colour 4.
    default_foreground_ = color_of_console_bits(*attributes & 0xF);
    default_background_ = color_of_console_bits((*attributes >> 4) & 0xF);
  }
  foreground_ = default_foreground_;
  background_ = default_background_;
}

Result<Unit, Error> ConsoleAttributeSink::write_all(std::string_view bytes) {
  return output_.write_all(bytes);
}

Result<Unit, Error> ConsoleAttributeSink::flush() {
  return output_.flush();
}

Result<bool, Error> ConsoleAttributeSink::set_foreground(std::uint32_t color) {
  // The background stays as it was.
  foreground_ = color;
  apply();
  return true;
}

Result<bool, Error> ConsoleAttributeSink::reset_color() {
  // Returns to the colours read at construction, not to fixed ones.
  foreground_ = default_foreground_;
  background_ = default_background_;
  apply();
  return true;
}

void ConsoleAttributeSink::apply() {
  // What was written before the change keeps the colours it was written in.
  (void)output_.flush();
  // Both colours go out in one word: red 1 on blue 4 becomes 4 | (1 << 4) = 20.
  console_.apply(static_cast<std::uint16_t>(console_bits_of_color(foreground_) |
                                            (console_bits_of_color(background_) << 4)));
}

}  // namespace gz
