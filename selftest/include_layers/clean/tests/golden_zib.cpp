#include "runner/entry/run_entry.hpp"
#include "runner/options/decimal_number.hpp"
#include "tests/golden_positions.hpp"
#include "suite_root.hpp"
#include <string>
