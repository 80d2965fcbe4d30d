// Quoting a word so that its reader takes it back whole: a POSIX shell, or a person reading a
// message.
#pragma once

#include <string>
#include <string_view>

namespace gz {

/// `text` in POSIX shell single quotes, always; an embedded single quote becomes '\''.
std::string shell_quoted(std::string_view text);

/// `text` as a shell reads it back as one word: unchanged when it is not empty and holds only
/// letters, digits and `_@%+=:,./-`; else as shell_quoted gives it.
std::string shell_word(std::string_view text);

/// An argument as messages show it: unchanged when it is not empty and holds no space, tab, line
/// feed or double quote; else in double quotes, with a backslash before each double quote and
/// backslash.
std::string display_argument(std::string_view argument);

}  // namespace gz
