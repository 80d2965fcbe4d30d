// The runner's command line (placeholder until the option parser lands: every run uses defaults).
#include "runner/options/command_line.hpp"

namespace gz {

CommandLineResult parse_command_line(std::span<const std::string> /*arguments*/) {
  return RunOptions{};
}

}  // namespace gz
