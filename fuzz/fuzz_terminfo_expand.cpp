// The parameterised-string expander: any string with any parameters gives an expansion or a
// reason, and the expansion stays within a bound set by the string and its parameters.
//
// The input is NUL-separated: the string to expand, then up to nine parameters. A parameter that
// starts with '#' is the number its remaining bytes spell (decimal, wrapping to 32 bits); any
// other is a text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "runner/console/parameterized_string.hpp"

namespace {

using gz::fuzz::check;

// The widest field a conversion may ask for; the expander refuses anything wider.
constexpr std::size_t kMaxField = 4096;
// Besides its field, a conversion writes at most a sign or "0x" and the digits of a 32-bit number.
constexpr std::size_t kConversionExtra = 16;

gz::TermValue parameter_of(const std::string& argument) {
  if (argument.empty() || argument.front() != '#') return argument;
  std::uint32_t number = 0;
  bool negative = false;
  for (std::size_t at = 1; at < argument.size(); ++at) {
    const char c = argument[at];
    if (at == 1 && c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      number = number * 10U + static_cast<std::uint32_t>(c - '0');
    }
  }
  if (negative) number = 0U - number;
  return static_cast<std::int32_t>(number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto arguments = gz::fuzz::split_arguments(gz::fuzz::input_text(data, size));
  const std::string capability = arguments.empty() ? std::string() : arguments.front();
  std::vector<gz::TermValue> parameters;
  std::size_t longest_text = 0;
  for (std::size_t at = 1; at < arguments.size() && parameters.size() < 9; ++at) {
    parameters.push_back(parameter_of(arguments[at]));
    longest_text = std::max(longest_text, arguments[at].size());
  }

  // A text on the stack is always one of the parameters, and each byte of the string writes at
  // most one conversion.
  const std::size_t bound = capability.size() * (kMaxField + kConversionExtra + longest_text);
  gz::TermStaticVariables statics{};
  for (int round = 0; round < 2; ++round) {
    const auto expanded = gz::expand_parameterized(capability, parameters, statics);
    if (!expanded) {
      check(!expanded.error().empty(), "a refused string has a reason", capability);
      continue;
    }
    check(expanded->size() <= bound, "the expansion stays within its bound", capability);
  }

  gz::TermStaticVariables fresh_statics{};
  const auto fresh = gz::expand_parameterized(capability, parameters, fresh_statics);
  if (fresh) check(fresh->size() <= bound, "the expansion stays within its bound", capability);
  return 0;
}
