// Compiled terminfo descriptions made by hand, for the reader's and the sink choice's tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gz::test_support {

struct CompiledTerminfo {
  std::string names = "test-term|a test terminal";
  std::vector<std::int8_t> booleans;
  std::vector<std::int32_t> numbers;
  /// Strings by position, each with its offset: -1 absent, -2 cancelled, else into `table`.
  std::vector<std::int16_t> string_offsets;
  std::string table;
  bool wide_numbers = false;

  /// Sets the string at `position` to `value`, filling earlier positions with "absent".
  CompiledTerminfo& string(std::size_t position, const std::string& value) {
    if (string_offsets.size() <= position) string_offsets.resize(position + 1, -1);
    string_offsets[position] = static_cast<std::int16_t>(table.size());
    table += value;
    table += '\0';
    return *this;
  }
  CompiledTerminfo& number(std::size_t position, std::int32_t value) {
    if (numbers.size() <= position) numbers.resize(position + 1, -1);
    numbers[position] = value;
    return *this;
  }

  /// The file's bytes, with the names' terminating zero and the alignment byte.
  std::string bytes() const {
    std::string out;
    const auto put = [&out](std::int64_t value, int width) {
      for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(wide_numbers ? 0x021E : 0x011A, 2);
    put(static_cast<std::int64_t>(names.size() + 1), 2);
    put(static_cast<std::int64_t>(booleans.size()), 2);
    put(static_cast<std::int64_t>(numbers.size()), 2);
    put(static_cast<std::int64_t>(string_offsets.size()), 2);
    put(static_cast<std::int64_t>(table.size()), 2);
    out += names;
    out += '\0';
    for (const std::int8_t flag : booleans) out += static_cast<char>(flag);
    if (out.size() % 2 != 0) out += '\0';
    for (const std::int32_t number : numbers) put(number, wide_numbers ? 4 : 2);
    for (const std::int16_t offset : string_offsets) put(offset, 2);
    out += table;
    return out;
  }
};

// Positions of the capabilities the tests use, in the standard order.
inline constexpr std::size_t kColorsPosition = 13;
inline constexpr std::size_t kSgr0Position = 39;
inline constexpr std::size_t kSgrPosition = 131;
inline constexpr std::size_t kOpPosition = 297;
inline constexpr std::size_t kSetafPosition = 359;
inline constexpr std::size_t kSetabPosition = 360;

}  // namespace gz::test_support
