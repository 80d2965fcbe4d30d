// Console attributes on POSIX: there is no console to ask, terminals are coloured by their bytes.
#include "platform/console.hpp"

namespace gz::platform {

std::optional<std::uint16_t> console_text_attributes() {
  return std::nullopt;
}

void set_console_text_attributes(std::uint16_t /*attributes*/) {}

}  // namespace gz::platform
