// The golden exit-code reader: any bytes give a code or an error, and a code is exactly the
// number that the text's sign and digits spell.
#include <charconv>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "tests/golden_fixture.hpp"

namespace {

using gz::fuzz::check;

// The sign and digits that the reader must have read: from the first sign or digit to the last
// digit. Everything around them is white space when the reader gives a code.
std::string_view number_part(std::string_view text) {
  const auto first = text.find_first_of("+-0123456789");
  const auto last = text.find_last_of("0123456789");
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return {};
  return text.substr(first, last - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gz::fuzz::input_text(data, size);
  const auto code = gz::golden::parse_exit_code(text);
  if (!code) {
    check(!gz::number_error_text(code.error()).empty(), "an error has a description");
    return 0;
  }

  std::string_view number = number_part(text);
  if (number.starts_with('+')) number.remove_prefix(1);
  long long expected = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), expected);
  check(error == std::errc() && end == number.data() + number.size(),
        "a code comes from one signed number", text);
  check(expected == *code, "the code is the number written", text);

  // The same number again, padded with white space, reads the same.
  const auto again = gz::golden::parse_exit_code(" \t" + std::to_string(*code) + "\r\n");
  check(again && *again == *code, "a written code reads back", text);
  return 0;
}
