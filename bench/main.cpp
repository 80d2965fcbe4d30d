// golden_bench: benchmarks of the runner and of the platform's child runner on the fixture's path.
// Each compares against a floor measured in the same run on the same machine and prints the ratio.
//
//   golden_bench [--quick] [--flood-mib N] [overhead|child|capture|golden]...
//
// Every figure is the median of several rounds; in each round the measured code and its floor
// run back to back, so that both see the same load. --quick runs one round of smaller sizes, to
// prove that the benchmarks still work. Naming benchmarks runs only those; --flood-mib sets the
// bytes per stream of the capture benchmark (default 256).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/benchmarks.hpp"

int main(int argc, char** argv) {
  using namespace gz::bench;
  if (argc == 4 && argv[1] == kFloorWithHomes) {
    try {
      return floor_with_homes(argv[2], argv[3]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "golden_bench: the floor with homes: %s\n", error.what());
      return 1;
    }
  }
  Sizes sizes;
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      sizes = Sizes{1, 1000, 20, std::uint64_t{16} << 20U, 1};
    } else if (arg == "--flood-mib" && i + 1 < argc) {
      sizes.flood_bytes = std::stoull(argv[++i]) << 20U;
    } else if (arg == "overhead" || arg == "child" || arg == "capture" || arg == "golden") {
      chosen.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: golden_bench [--quick] [--flood-mib N] "
                   "[overhead|child|capture|golden]...\n");
      return 2;
    }
  }
  auto wanted = [&chosen](const char* name) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
  };
  try {
    header();
    if (wanted("overhead")) runner_overhead(sizes);
    if (wanted("child")) child_start(sizes);
    if (wanted("capture")) capture_throughput(sizes);
    if (wanted("golden")) whole_golden_run(sizes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "golden_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
