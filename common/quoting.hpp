// Quoting a word so that its reader takes it back whole: a POSIX shell, or a person reading a
// message.
#pragma once

#include <string>
#include <string_view>

namespace gz {

/// `text` in POSIX shell single quotes, always; an embedded single quote becomes '\''.
std::string shell_quoted(std::string_view text);

/// `text` as a POSIX shell reads it back as one word: unchanged when it is not empty and holds
/// only ASCII letters, digits and `_@%+=:,./-`; else, when it holds no control byte (below 0x20,
/// or 0x7F), as shell_quoted gives it; else in `$'...'`, each control byte as `\xHH` (lower-case
/// hex) and a backslash before each single quote and backslash. Bytes from 0x80 on are never
/// escaped, only quoted.
std::string shell_word(std::string_view text);

/// An argument as messages show it: unchanged when it is not empty and holds no space, tab, line
/// feed or double quote; else in double quotes, with a backslash before each double quote and
/// backslash.
std::string display_argument(std::string_view argument);

}  // namespace gz
