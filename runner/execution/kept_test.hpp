// KeptTest: one test that the run kept, named throughout the run by its position among them.
#pragma once

#include <cstddef>

#include "runner/vocabulary/test_entry.hpp"

namespace gz {

struct KeptTest {
  std::size_t id = 0;
  TestEntry entry;
};

}  // namespace gz
