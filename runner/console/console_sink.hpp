// ConsoleSink: where every report reaches standard output, able to colour what follows.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/console/byte_output.hpp"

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

}  // namespace gz
