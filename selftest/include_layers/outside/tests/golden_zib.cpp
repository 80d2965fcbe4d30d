#include "bench/bench_programs.hpp"
#include "fuzz/fuzz_support.hpp"
#include "zib/zib_commands.hpp"
