// Timing, medians and the printed table of the benchmarks.
#include "bench/measure.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace gz::bench {

// Sorts its own copy, so the caller's order stays. There must be at least one value; of an even
// count it takes the upper middle, so {1, 2, 3, 4} gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Uses the steady clock, which changes to the system time do not move. An exception from `body`
// passes through.
double seconds_of(const std::function<void()>& body) {
  const auto started = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void header() {
  std::printf("%-44s %14s %14s %9s  %-8s\n", "benchmark", "measured", "floor", "ratio", "goal");
  // Flushed so that the line shows before a long benchmark starts, even through a pipe.
  std::fflush(stdout);
}

void row(const std::string& name, const std::string& measured, const std::string& floor,
         double ratio, const char* goal, bool met) {
  std::printf("%-44s %14s %14s %8.2fx  %-8s %s\n", name.c_str(), measured.c_str(), floor.c_str(),
              ratio, goal,
              goal[0] == '\0' ? ""
              : met           ? "met"
                              : "MISSED");
  std::fflush(stdout);
}

std::string with_unit(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", value, unit);
  return text;
}

}  // namespace gz::bench
