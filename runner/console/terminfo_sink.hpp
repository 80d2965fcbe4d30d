// TerminfoSink: colours by writing the control sequences of a terminal description.
#pragma once

#include <cstdint>

#include "runner/console/byte_output.hpp"
#include "runner/console/console_sink.hpp"
#include "runner/console/parameterized_string.hpp"
#include "runner/console/term_description.hpp"

namespace gz {

class TerminfoSink final : public ConsoleSink {
 public:
  /// Writes to `output`, which must outlive the sink.
  TerminfoSink(ByteOutput& output, TermDescription description);

  Result<Unit, Error> write_all(std::string_view bytes) override;
  Result<Unit, Error> flush() override;
  /// Writes the expanded "setaf" for `color`; a bright colour (8-15) beyond the colour count
  /// falls back to its normal form. Answers false, writing nothing, when the colour is beyond the
  /// count or there is no "setaf".
  Result<bool, Error> set_foreground(std::uint32_t color) override;
  /// Writes the first of "sgr0", "sgr" and "op" that the description has; false when none.
  Result<bool, Error> reset_color() override;

  const TermDescription& description() const { return description_; }
  /// The "colors" number when the description has both "setaf" and "setab"; 0 otherwise.
  std::uint32_t color_count() const { return color_count_; }

 private:
  Result<Unit, Error> write_capability(std::string_view capability,
                                       std::span<const TermValue> parameters);

  ByteOutput& output_;
  TermDescription description_;
  std::uint32_t color_count_;
  TermStaticVariables static_variables_{};
};

/// Removes the delays ("$<5>", "$<2.5*/>") from expanded capability bytes: a terminal shows them
/// as text, they only tell a program how long to wait.
std::string without_delays(std::string_view bytes);

}  // namespace gz
