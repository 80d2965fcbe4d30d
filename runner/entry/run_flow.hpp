// The flow once the command line has been read.
#pragma once

#include <span>

#include "runner/options/run_options.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The listing or the run, with its report on standard output and its errors on standard error;
/// gives the exit status.
int run_with_options(const RunOptions& options, std::span<const TestEntry> table);

}  // namespace gz
