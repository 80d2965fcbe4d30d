// The run's thread count.
#pragma once

#include <cstddef>

#include "runner/options/run_options.hpp"

namespace gz {

/// The run's thread count: --test-threads, else the thread-count variable (the program ends as a
/// failure of the runner thread when it is not a positive whole number), else the number of logical
/// processors, at least 1.
std::size_t run_thread_count(const RunOptions& options);

}  // namespace gz
