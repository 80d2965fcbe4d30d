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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds one start takes, to the program's end, with standard output on /dev/null.
double one_run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  const auto end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
