// Durations written as seconds.
#include "runner/vocabulary/seconds_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace gz {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t non_negative_nanos(Duration duration) {
  return duration.count() < 0 ? 0 : duration.count();
}

}  // namespace

std::string seconds_fixed(Duration duration, int decimals) {
  // Kept within 0 to 9, so that `step` stays a whole number of nanoseconds, at least 1.
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  std::int64_t step = 1;  // nanoseconds per unit of the last written digit
  for (int i = decimals; i < 9; ++i) step *= 10;
  const std::int64_t nanos = non_negative_nanos(duration);
  // Rounds up from half a step: 1,500,000 ns with 3 decimals has step 1,000,000 and remainder
  // 500,000, giving 2 units. The remainder is below 1e9, so doubling it cannot overflow.
  const std::int64_t units = nanos / step + (nanos % step * 2 >= step ? 1 : 0);
  std::int64_t units_per_second = 1;
  for (int i = 0; i < decimals; ++i) units_per_second *= 10;

  // Split only after rounding, so that a carry reaches the seconds: 999,999,600 ns with 3 decimals
  // is 1000 units, written "1.000".
  std::string text = std::to_string(units / units_per_second);
  if (decimals > 0) {
    const std::string fraction = std::to_string(units % units_per_second);
    text += '.';
    // Restores leading zeros: 42 units with 3 decimals become "042". The fraction has at most
    // `decimals` digits, so the subtraction cannot wrap.
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

std::string seconds_exact(Duration duration) {
  // Nine decimals show each nanosecond, so nothing is rounded. Trimming stops at the point, which
  // keeps the zeros of "10".
  std::string text = seconds_fixed(duration, 9);
  while (text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string seconds_shortest(Duration duration) {
  const std::int64_t nanos = non_negative_nanos(duration);
  return shortest_decimal(static_cast<double>(nanos / kNanosPerSecond) +
                          static_cast<double>(nanos % kNanosPerSecond) / 1e9);
}

std::string shortest_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  // The largest double written out in full has 309 digits before the point; the smallest
  // subnormal needs 1074 places after it.
  std::array<char, 1100> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // to_chars writes no terminating null; `written.ptr` marks the end of the text.
  return std::string(buffer.data(), written.ptr);
}

}  // namespace gz
