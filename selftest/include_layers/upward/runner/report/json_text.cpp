#include "runner/entry/run_entry.hpp"
#include "tests/golden_zib.hpp"
#include "runner/execution/filter.hpp"
