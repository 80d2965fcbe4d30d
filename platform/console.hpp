// The console's text attributes of standard output, and the names of MSYS and Cygwin terminals.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gz::platform {

/// The text attribute word of the console behind standard output (bits 0-3 foreground, 4-7
/// background: 1 blue, 2 green, 4 red, 8 intensity); none when standard output is not a console.
std::optional<std::uint16_t> console_text_attributes();

/// Sets the text attributes of the console behind standard output; does nothing when it is not a
/// console or refuses.
void set_console_text_attributes(std::uint16_t attributes);

/// Whether `name`, the file name of a pipe, names the pseudo-terminal of an MSYS or Cygwin console:
/// at most 521 bytes in UTF-16, and its last component (after the last backslash) begins with
/// "msys-" or "cygwin-" and contains "-pty". Portable, so that every system checks the rule.
bool is_msys_pty_pipe_name(std::u16string_view name);

}  // namespace gz::platform
