// Bytes shown so that a reader sees every one of them, whatever a program wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gz {

/// `bytes` as text in which nothing is hidden: printable text (valid UTF-8 from the space up) stays
/// as it is and a line feed stays a line break; a backslash becomes `\\`, tab and carriage return
/// `\t` and `\r`, and every other byte below 0x20, 0x7F, each byte of a C1 control character and
/// each byte that is not part of valid UTF-8 becomes `\x` and two lowercase hex digits (`\x1b`,
/// `\xff`). Only sequences that start before `limit` are shown, so that a cut never splits one.
std::string visible_text(std::string_view bytes, std::size_t limit = std::string_view::npos);

/// `text` (valid UTF-8) with every character that would act on a terminal shown as visible_text
/// shows it: a carriage return that no line feed follows becomes `\r`; every other byte below 0x20
/// but tab, line feed and carriage return, 0x7F, and each byte of a C1 control character (U+0080
/// to U+009F) becomes `\x` and two lowercase hex digits. Everything else, backslashes and the
/// line ends of a Windows program included, stays as it is: text without such characters is
/// unchanged.
std::string terminal_controls_shown(std::string_view text);

/// `bytes` as one line of a message (a setting's value, a file's name or line quoted in an error):
/// every byte that would act on a terminal or end the line is shown as in visible_text (`\n`,
/// `\r`, `\x1b`, C1 controls and bytes outside valid UTF-8 as `\x` and two hex digits), while a
/// tab, a backslash and all other text stay as they are, so that a path with backslashes reads
/// as itself.
std::string message_line_shown(std::string_view bytes);

}  // namespace gz
