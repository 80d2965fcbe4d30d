// ConsoleSink: where every report reaches standard output, able to colour what follows.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/console/byte_output.hpp"
#include "runner/options/run_options.hpp"

namespace gz {

inline constexpr std::uint32_t kRed = 1;
inline constexpr std::uint32_t kGreen = 2;
inline constexpr std::uint32_t kYellow = 3;

/// A byte output (its writes go through unchanged) that can colour what follows.
class ConsoleSink : public ByteOutput {
 public:
  /// Text written after this shows in `color` as far as the sink can; answers whether it could.
  virtual Result<bool, Error> set_foreground(std::uint32_t color) = 0;
  /// Text written after this shows in the normal colours; answers whether it could.
  virtual Result<bool, Error> reset_color() = 0;
};

/// Whether the console reports colour their words: always with ColorMode::Always, never with
/// Never, and with Auto only when output is captured, standard output is a terminal and NO_COLOR
/// is unset or empty.
bool use_color(const RunOptions& options);

/// The rule of use_color with the terminal and NO_COLOR questions already answered.
bool use_color(ColorMode mode, bool no_capture, bool output_is_terminal, bool no_color_requested);

/// The rule of use_color for an environment without NO_COLOR.
bool use_color(ColorMode mode, bool no_capture, bool output_is_terminal);

}  // namespace gz
