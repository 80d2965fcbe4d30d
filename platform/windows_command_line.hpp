// Windows command lines: argument quoting and the Microsoft C runtime's splitting, as plain text.
#pragma once

// Portable on purpose, so that every system builds and tests the rules.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gz::platform {

/// `argument` as it must appear in a command line: unchanged when it is not empty and holds no
/// space, tab, line feed, vertical tab or double quote; otherwise in double quotes, with every
/// double quote escaped and the backslashes in front of a quote or of the closing quote doubled.
std::string quote_argument(std::string_view argument);

/// The whole command line of a child: the program in double quotes (a Windows file name cannot
/// hold one), then every argument quoted as needed, separated by single spaces.
std::string build_command_line(std::string_view program, std::span<const std::string> args);

/// Splits a command line as the Microsoft C runtime does for `main`: the first word by the rule
/// for program names (double quotes group, backslashes are plain), the others by the rule that
/// `quote_argument` targets.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace gz::platform
