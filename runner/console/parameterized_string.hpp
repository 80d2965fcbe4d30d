// Expansion of the parameterised strings of terminal descriptions ("\x1b[3%p1%dm" and so on).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"

namespace gz {

/// A parameter or a value of the expansion's stack: a number or a text.
using TermValue = std::variant<std::int32_t, std::string>;

/// The static variables A to Z, which keep their values from one expansion to the next.
using TermStaticVariables = std::array<TermValue, 26>;

/// Expands `capability` with up to nine parameters (%p1 to %p9; missing ones are the number 0).
/// Arithmetic is on 32-bit numbers and wraps. As the descriptions in use need: an empty stack
/// gives 0 (or the empty text), a conditional left open is closed by the end of the string, and a
/// lone % at the end stands for nothing. A string that breaks the rules otherwise (an unknown or
/// unfinished %-code, a %; without its %?, %t or %e outside a conditional, a value of the wrong
/// kind, division by zero, a field wider than 4096) gives a short reason instead.
Result<std::string, std::string> expand_parameterized(std::string_view capability,
                                                      std::span<const TermValue> parameters,
                                                      TermStaticVariables& static_variables);

}  // namespace gz
