// The runner's option table and its help text.
#pragma once

#include <string>
#include <string_view>

#include "runner/options/option_parser.hpp"

namespace gz {

/// The runner's options in the order of the help rows, without the hidden `--nocapture`.
OptionSet runner_option_table();

/// The whole help text: the brief naming `program`, the option rows and the closing text, ending
/// with a line break.
std::string help_text(std::string_view program);

}  // namespace gz
