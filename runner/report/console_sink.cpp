// The colour decision of the console reports.
#include "runner/report/console_sink.hpp"

#include "platform/system.hpp"

namespace gz {

bool use_color(ColorMode mode, bool no_capture, bool output_is_terminal) {
  switch (mode) {
    case ColorMode::Always:
      return true;
    case ColorMode::Never:
      return false;
    case ColorMode::Auto:
      // Uncaptured tests write to the console themselves, between the report's colour changes.
      return !no_capture && output_is_terminal;
  }
  return false;
}

bool use_color(const RunOptions& options) {
  // Only Auto needs to ask the system.
  const bool terminal =
      options.color == ColorMode::Auto && platform::is_terminal(platform::StandardStream::Output);
  return use_color(options.color, options.no_capture, terminal);
}

}  // namespace gz
