// Choosing the output sink and the formatter of a run.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/console/console_sink.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// The formatter of the run's ReportFormat, writing to `sink` (which must outlive it):
/// PrettyReport for Pretty, TerseReport for Terse, JsonReport for Json, JunitReport for Junit;
/// never null. `thread_count` is the run's worked-out thread count; 2 or more makes the console
/// reports wait for results before writing labels.
std::unique_ptr<RunReport> make_report(const RunOptions& options, std::size_t thread_count,
                                       ConsoleSink& sink);

}  // namespace gz
