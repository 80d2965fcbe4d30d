// Tests of the seconds forms of durations.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "runner/vocabulary/seconds_text.hpp"

namespace gz {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

struct FixedCase {
  Duration duration;
  int decimals;
  std::string expected;
};

TEST(SecondsText, FixedDecimalsRoundToNearest) {
  // The pairs around a tie show where rounding turns: with 3 decimals 41'499'999 ns gives 0.041
  // and one nanosecond more gives 0.042. With 0 decimals the point goes too, so 1.6 s is "2". A
  // negative duration counts as zero.
  const FixedCase cases[] = {
      {milliseconds(42), 3, "0.042"},
      {nanoseconds(0), 3, "0.000"},
      {nanoseconds(0), 2, "0.00"},
      {nanoseconds(41'499'999), 3, "0.041"},
      {nanoseconds(41'500'000), 3, "0.042"},   // a tie goes up
      {nanoseconds(999'500'000), 3, "1.000"},  // rounding carries into the seconds
      {nanoseconds(1'254'999'999), 2, "1.25"},
      {nanoseconds(1'255'000'000), 2, "1.26"},
      {nanoseconds(1'309'000'000), 2, "1.31"},
      {nanoseconds(4'999'999), 2, "0.00"},
      {nanoseconds(5'000'000), 2, "0.01"},
      {seconds(120), 3, "120.000"},
      {seconds(3) + nanoseconds(7), 9, "3.000000007"},
      {nanoseconds(1'600'000'000), 0, "2"},
      {nanoseconds(-5), 3, "0.000"},
  };
  for (const FixedCase& c : cases) {
    // The trace names the case in nanoseconds, since a wrong text alone would not tell which input
    // it came from.
    SCOPED_TRACE(std::to_string(c.duration.count()) + " ns, " + std::to_string(c.decimals));
    EXPECT_EQ(seconds_fixed(c.duration, c.decimals), c.expected);
  }
}

struct ShortestCase {
  Duration duration;
  std::string expected;
};

TEST(SecondsText, ShortestFormHasNoExponentAndNoPointWhenWhole) {
  // Small values test the ban on exponents: 150 ns must read 0.00000015, not 1.5e-07. Whole
  // seconds lose the point as well as the zeros, so 3 s is "3".
  const ShortestCase cases[] = {
      {seconds(3), "3"},
      {nanoseconds(0), "0"},
      {std::chrono::microseconds(250), "0.00025"},
      {milliseconds(1250), "1.25"},
      {nanoseconds(1), "0.000000001"},
      {seconds(86'400) + milliseconds(1), "86400.001"},
      {seconds(2), "2"},
      {std::chrono::microseconds(1500), "0.0015"},
      {nanoseconds(150), "0.00000015"},
      // The largest duration: its double has fewer digits than its nanoseconds.
      {Duration::max(), "9223372036.854776"},
  };
  for (const ShortestCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.duration.count()) + " ns");
    EXPECT_EQ(seconds_shortest(c.duration), c.expected);
  }
}

TEST(SecondsText, ShortestDecimalOfFiguresThatAreAlreadyDoubles) {
  // The sum 0.1 + 0.2 is not the same double as 0.3, so it needs all 17 digits to be told apart.
  // 1e21 is written out with its 21 zeros. Unlike the durations above, a negative figure keeps its
  // sign.
  const std::pair<double, std::string> cases[] = {
      {1234.5, "1234.5"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0, "0"},
      {-2.5, "-2.5"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(shortest_decimal(value), expected);
  }
  // NaN and infinity have no decimal digits; "0" stands in for them, so the result is still a
  // number.
  EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::infinity()), "0");
  // The largest double is about 1.8e308, which is 309 digits without an exponent; checking the
  // length avoids spelling them out.
  EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::max()).size(), 309U);
}

TEST(SecondsExact, ShowsEveryNanosecondAndNoTrailingZero) {
  EXPECT_EQ(seconds_exact(milliseconds(200)), "0.2");
  EXPECT_EQ(seconds_exact(std::chrono::seconds(5)), "5");
  EXPECT_EQ(seconds_exact(milliseconds(1500)), "1.5");
  EXPECT_EQ(seconds_exact(nanoseconds(1)), "0.000000001");
  EXPECT_EQ(seconds_exact(nanoseconds(1'000'000'001)), "1.000000001");
  EXPECT_EQ(seconds_exact(std::chrono::seconds(10)), "10");
  EXPECT_EQ(seconds_exact(nanoseconds(0)), "0");
  // Negative durations become zero here too, as in seconds_fixed.
  EXPECT_EQ(seconds_exact(nanoseconds(-5)), "0");
  // This count of nanoseconds has 19 digits, more than a double can hold: going through one would
  // lose the final 1, so the exact form cannot be built on seconds_shortest.
  EXPECT_EQ(seconds_exact(nanoseconds(1'000'000'000'000'000'001)), "1000000000.000000001");
}

}  // namespace
}  // namespace gz
