// Benchmark 2: a child that exits at once, run by ZibCommand::run (three pipes, a process group,
// one poll loop on the calling thread), against a bare spawn and wait of the same child.
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/benchmarks.hpp"
#include "bench/floor_spawn.hpp"
#include "common/error.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::bench {

void child_start(const Sizes& sizes) {
  golden::ZibCommand command(kChildProgram);
  command.arg("exit");
  const FloorChild bare{{kChildProgram, "exit"}, {}, false};
  std::vector<double> measured;
  std::vector<double> floor;
  for (int round = 0; round < sizes.rounds; ++round) {
    measured.push_back(seconds_of([&] {
      for (int i = 0; i < sizes.child_starts; ++i) {
        if (auto run = command.run(); !run) {
          throw std::runtime_error("the child runner failed: " + detailed(run.error()));
        }
      }
    }));
    floor.push_back(seconds_of([&] {
      for (int i = 0; i < sizes.child_starts; ++i) reap(start_floor_child(bare));
    }));
  }
  const double each = median(measured) / sizes.child_starts * 1e6;
  const double bare_each = median(floor) / sizes.child_starts * 1e6;
  row("2. child start and capture, per child", with_unit(each, "us"), with_unit(bare_each, "us"),
      each / bare_each, "<= 1.05x", each / bare_each <= 1.05);
}

}  // namespace gz::bench
