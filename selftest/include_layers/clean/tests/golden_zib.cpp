#include "runner/entry/run_entry.hpp"
#include "runner/options/run_options.hpp"
#include "tests/golden_positions.hpp"
#include "suite_root.hpp"
#include <string>
