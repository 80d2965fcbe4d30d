// Whole numbers as the command line and the environment give them: decimal digits, optional "+".
#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.hpp"

namespace gz {

/// Why a text is no number of the range wanted. TooSmall is for signed numbers below the range.
enum class NumberError { Empty, InvalidDigit, TooLarge, TooSmall };

/// The reason as error messages show it, e.g. "invalid digit found in string".
std::string_view number_error_text(NumberError error);

/// `text` as a number from 0 to `max`: decimal digits with an optional leading "+", nothing else
/// (no spaces, no "-", no separators). Read left to right, the first fault decides the error.
Result<std::uint64_t, NumberError> parse_decimal(std::string_view text, std::uint64_t max);

}  // namespace gz
