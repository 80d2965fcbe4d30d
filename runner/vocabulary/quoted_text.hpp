// Text as a failure message quotes it: between double quotes, escaped so every byte shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gz {

/// `text` between double quotes, with backslash escapes for quotes, backslashes and control
/// characters ("a\"b\n" for a"b and a line feed).
std::string quoted_text(std::string_view text);

/// The texts as a list: each quoted, separated by ", "; "none" for an empty one.
std::string quoted_list(const std::vector<std::string>& texts);

}  // namespace gz
