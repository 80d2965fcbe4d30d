// Choosing the output sink and the formatter of a run.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/execution/run_events.hpp"
#include "runner/options/run_options.hpp"
#include "runner/report/console_sink.hpp"

namespace gz {

/// The sink for standard output, chosen once per run or listing.
std::unique_ptr<ConsoleSink> open_console_sink();

/// The formatter of the run's ReportFormat, writing to `sink` (which must outlive it).
std::unique_ptr<ReportFormatter> make_report(const RunOptions& options, std::size_t thread_count,
                                             ConsoleSink& sink);

}  // namespace gz
