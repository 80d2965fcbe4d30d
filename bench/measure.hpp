// What every benchmark shares: the sizes of a run, timing, medians and the printed table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gz::bench {

struct Sizes {
  int rounds = 5;
  std::size_t tests = 10000;
  int child_starts = 200;
  std::uint64_t flood_bytes = std::uint64_t{256} << 20U;
  int golden_runs = 15;
};

double median(std::vector<double> values);

/// The wall time of `body`, in seconds.
double seconds_of(const std::function<void()>& body);

/// The table's header line.
void header();

/// One line of the table; an empty `goal` gives no verdict.
void row(const std::string& name, const std::string& measured, const std::string& floor,
         double ratio, const char* goal, bool met);

/// `value` with two decimals and `unit`.
std::string with_unit(double value, const char* unit);

}  // namespace gz::bench
