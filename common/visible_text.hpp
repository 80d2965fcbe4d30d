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

}  // namespace gz
