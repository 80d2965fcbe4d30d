// The golden suite of the zib tool: its table of tests.
#pragma once

#include <span>

#include "runner/vocabulary/test_entry.hpp"

namespace gz::golden {

/// The golden tests, sorted by name.
std::span<const TestEntry> golden_tests();

}  // namespace gz::golden
