// The start and end of golden_zib: `golden_zib --list` against a trivial C++ program built the
// same way, each started with its output on /dev/null and waited for, many times in turn.
//   list_startup [ROUNDS]
// Prints the median wall time of each, and their ratio (goal: <= 1.3x).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/timed_program.hpp"

extern char** environ;

namespace {

using gz::bench::median;

// Seconds one start takes, to the program's end, with standard output on /dev/null.
double one_run(const std::vector<std::string>& args) {
  return gz::bench::timed_program_run(args, environ, false);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::vector<std::string> listing = {gz::bench::kGoldenZibProgram, "--list"};
  const std::vector<std::string> trivial = {gz::bench::kTrivialProgram};
  std::vector<double> listed;
  std::vector<double> floor;
  try {
    // Alternated, so that a change in the machine's load reaches both alike.
    for (int i = 0; i < rounds; ++i) {
      listed.push_back(one_run(listing));
      floor.push_back(one_run(trivial));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "list_startup: %s\n", failure.what());
    return 1;
  }
  const double measured = median(listed) * 1e3;
  const double bound = median(floor) * 1e3;
  std::printf(
      "golden_zib --list %8.3f ms   trivial C++ program %8.3f ms   %5.2fx  (goal <= 1.30x)\n",
      measured, bound, measured / bound);
  return 0;
}
