#include "tests/golden_zib.hpp"
#include "bench/bench_programs.hpp"
