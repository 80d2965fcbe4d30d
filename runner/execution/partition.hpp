// Keeping one partition of the tests that the filters selected.
#pragma once

#include <vector>

#include "runner/options/partition.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The tests of `selected` (in table order, as the filters left them) that belong to
/// `partition`, in the same order. Slice: those at positions index, index + count, ... Hash: those
/// whose name's SipHash-1-3 (keys 0) leaves the remainder index when divided by count, so that a
/// test's part depends on its name alone. The parts of one count hold every test exactly once.
std::vector<TestEntry> partition_tests(std::vector<TestEntry> selected, const Partition& partition);

}  // namespace gz
