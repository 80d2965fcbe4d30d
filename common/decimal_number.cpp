// Reading whole decimal numbers with the reasons that error messages give.
#include "common/decimal_number.hpp"

namespace gz {

// Turns decimal text into a bounded unsigned value in a single pass, and gives each reason for
// refusal a fixed wording that callers can show or compare.
std::string_view number_error_text(NumberError error) {
  switch (error) {
    case NumberError::Empty:
      return "cannot parse integer from empty string";
    case NumberError::InvalidDigit:
      return "invalid digit found in string";
    case NumberError::TooLarge:
      return "number too large to fit in target type";
    case NumberError::TooSmall:
      return "number too small to fit in target type";
  }
  return {};
}

Result<std::uint64_t, NumberError> parse_decimal(std::string_view text, std::uint64_t max) {
  if (text.empty()) return Err{NumberError::Empty};
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A lone "+" has no digit where one must stand.
  if (digits.empty()) return Err{NumberError::InvalidDigit};
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return Err{NumberError::InvalidDigit};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so that the next line can neither pass max nor wrap. With max 255
    // and value 25, digit 5 passes because (255 - 5) / 10 is 25, while digit 6 gives 24 and is
    // refused. The digit > max test comes first because max - digit would wrap.
    if (digit > max || value > (max - digit) / 10) return Err{NumberError::TooLarge};
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace gz
