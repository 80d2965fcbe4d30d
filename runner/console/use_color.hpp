// The colour decision of the console reports, from the options and the system's answers.
#pragma once

#include "runner/options/run_options.hpp"

namespace gz {

/// Whether the console reports colour their words: always with ColorMode::Always, never with
/// Never, and with Auto only when output is captured, standard output is a terminal and NO_COLOR
/// is unset or empty.
bool use_color(const RunOptions& options);

/// The rule of use_color with the terminal and NO_COLOR questions already answered.
bool use_color(ColorMode mode, bool no_capture, bool output_is_terminal, bool no_color_requested);

}  // namespace gz
