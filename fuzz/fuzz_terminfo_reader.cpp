// The compiled terminfo reader: any bytes give a description or a reason, never a read outside
// the input, and the same bytes always give the same answer.
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "runner/console/term_description.hpp"

namespace {

using gz::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that the address sanitizer sees a read past its end.
  const std::string bytes(gz::fuzz::input_text(data, size));
  const auto description = gz::read_term_description(bytes);
  if (!description) {
    check(!description.error().empty(), "a failed read has a reason");
    return 0;
  }
  check(!description->names.empty(), "a description has a name");
  for (const auto& [name, value] : description->strings) {
    check(value.find('\0') == std::string::npos, "a string capability ends at its NUL", name);
  }
  check(gz::read_term_description(bytes) == description, "a second read gives the same");
  return 0;
}
