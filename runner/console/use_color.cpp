// The colour decision of the console reports.
#include "runner/console/use_color.hpp"

#include "platform/standard_stream.hpp"

namespace gz {

bool use_color(ColorMode mode, bool no_capture, bool output_is_terminal, bool no_color_requested) {
  switch (mode) {
    case ColorMode::Always:
      return true;
    case ColorMode::Never:
      return false;
    case ColorMode::Auto:
      // Uncaptured tests write to the console themselves, between the report's colour changes.
      return !no_capture && output_is_terminal && !no_color_requested;
  }
  return false;
}

bool use_color(const RunOptions& options) {
  // Only Auto needs to ask the system.
  if (options.color != ColorMode::Auto) return use_color(options.color, false, false, false);
  return use_color(options.color, options.no_capture,
                   platform::is_terminal(platform::StandardStream::Output), options.no_color);
}

}  // namespace gz
