// How a fixture step that gives an error fails its test: the same words before every such error.
#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace gz::golden {

// The text in front of an error's detailed form when a fixture step gives an error.
inline constexpr std::string_view kUnexpectedError = "unexpected error result";

inline std::string unexpected(const Error& error) {
  return std::string(kUnexpectedError) + ": " + detailed(error);
}

}  // namespace gz::golden
