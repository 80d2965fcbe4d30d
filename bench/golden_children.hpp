// What the golden cases run, learnt by running each of them once: the floors of the golden run
// start the very same children, so that a new case cannot leave them behind.
#pragma once

#include <string>
#include <vector>

#include "bench/floor_spawn.hpp"

namespace gz::bench {

/// One golden test's work as its floor redoes it.
struct GoldenTestWork {
  std::string test;         // the test's name
  std::string golden_name;  // the stem of its golden files
  std::string home;         // the home it ran in (gone now), as its children's variables name it
  std::vector<FloorChild> children;  // in the order the test started them, each in its own group
};

/// Runs every golden case once against the tool (ZIB_BINARY or the default), noting the children
/// it starts; throws when a case fails, since the floors would then redo another run's work.
std::vector<GoldenTestWork> record_golden_work();

/// The children of `work` for a run in `home`: every mention of the recorded home replaced.
std::vector<FloorChild> children_in(const GoldenTestWork& work, const std::string& home);

/// Writes `work` to the file at `path` for a floor that runs as a program of its own; throws when
/// it cannot.
void save_golden_work(const std::string& path, const std::vector<GoldenTestWork>& work);

/// Reads what save_golden_work wrote; throws on a file it did not write.
std::vector<GoldenTestWork> load_golden_work(const std::string& path);

}  // namespace gz::bench
