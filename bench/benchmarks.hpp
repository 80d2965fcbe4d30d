// The four benchmarks; each prints its rows of the table.
#pragma once

#include <string>
#include <string_view>

#include "bench/measure.hpp"

namespace gz::bench {

/// 1. Empty in-process tests through the whole runner, against creating and joining threads.
void runner_overhead(const Sizes& sizes);
/// 2. A child that exits at once, run on the fixture's path, against a bare spawn and wait.
void child_start(const Sizes& sizes);
/// 3. A child flooding both outputs, captured on the fixture's path, against floors that keep
/// and that discard the bytes; and the peak memory it takes.
void capture_throughput(const Sizes& sizes);
/// 4. A whole golden_zib run, against the cases' children alone and against the suite's whole
/// work without the runner; and golden_zib's own peak memory.
void whole_golden_run(const Sizes& sizes);

/// The first argument of golden_bench that makes it the floor with homes of benchmark 4, a
/// program of its own: `golden_bench --floor-with-homes WORK_FILE THREADS`.
inline constexpr std::string_view kFloorWithHomes = "--floor-with-homes";
/// That floor's whole run; gives the program's exit status.
int floor_with_homes(const std::string& work_file, const std::string& threads);

}  // namespace gz::bench
