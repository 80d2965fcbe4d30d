// The one shell pipeline the bash stand-in understands: echo 'TEXT' | PROGRAM ARGS...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gz::selftest {

struct EchoPipeline {
  std::string text;     // echoed, with a line feed after it
  std::string program;  // started with the echoed line on its standard input
  std::vector<std::string> args;
};

/// The parts of `script` when it has the form `echo WORD | PROGRAM ARGS...`, where words may be
/// written in POSIX single quotes (an embedded quote as '\''), with backslash escapes outside
/// quotes; none for anything else.
std::optional<EchoPipeline> parse_echo_pipeline(std::string_view script);

}  // namespace gz::selftest
