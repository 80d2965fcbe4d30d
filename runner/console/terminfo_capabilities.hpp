// The standard terminfo capability names, in the order of the compiled format.
#pragma once

#include <array>
#include <string_view>

namespace gz {

/// A compiled description stores its booleans, numbers and strings by position; these are the
/// names of the positions. Later positions, when a file has more, have no standard name.
extern const std::array<std::string_view, 44> kBooleanCapabilities;
extern const std::array<std::string_view, 39> kNumberCapabilities;
extern const std::array<std::string_view, 414> kStringCapabilities;

}  // namespace gz
