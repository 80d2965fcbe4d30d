// Durations written as seconds, in the fixed-decimals and the shortest forms the reports use.
#pragma once

#include <string>

#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// `duration` in seconds with exactly `decimals` digits after the point, rounded to nearest
/// (halves away from zero), e.g. 42 ms with 3 decimals gives "0.042". Negative durations count as
/// zero. Rounding is done on the whole nanoseconds, so no binary fraction shifts a tie.
std::string seconds_fixed(Duration duration, int decimals);

/// `duration` in seconds with as many decimals as its nanoseconds need and no more, and without a
/// point when whole: 200 ms gives "0.2", 5 s "5", 1 s and 1 ns "1.000000001". Negative durations
/// count as zero.
std::string seconds_exact(Duration duration);

/// `duration` as the double whole seconds + nanoseconds / 1e9, written with the fewest digits
/// that read back as the same double, without exponent and without a point when whole: 3 s gives
/// "3", 250 us gives "0.00025". Negative durations count as zero.
std::string seconds_shortest(Duration duration);

/// `value` written with the fewest digits that read back as the same double, in positional form
/// without exponent and without a point when whole: 1234.5 gives "1234.5", 1e-7 gives
/// "0.0000001". A value that is not finite, which no text of this form can hold, gives "0".
std::string shortest_decimal(double value);

}  // namespace gz
