// EnvironmentLookup: how a part of the runner that calls no system function reads a variable.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace gz {

/// An environment variable's value as text; none when it is unset or not valid text.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

}  // namespace gz
