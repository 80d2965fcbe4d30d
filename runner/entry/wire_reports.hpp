// wire_reports: the one place that puts a run's reports together.
#pragma once

#include <cstddef>
#include <memory>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/console/console_sink.hpp"
#include "runner/execution/run_interruption.hpp"
#include "runner/options/run_options.hpp"
#include "runner/report/run_reports.hpp"

namespace gz {

/// The run's reports, in the order each result reaches them: the log file (--logfile, when
/// named), the report of the run's format on `sink`, and the JUnit file (GOLDEN_TEST_JUNIT_PATH,
/// when set and not empty, else XML_OUTPUT_FILE, when set and not empty). The log file is created
/// (or emptied) first, then the JUnit file's temporary is made beside its target, unless
/// `interruption`'s signal has come; the JUnit file is put in its target's place when the run
/// finishes or is cut short. The program ends (fatal) when the JUnit path (either variable's, in
/// that order) is not valid text. Fails with the error of creating either file. `sink` and
/// `interruption` must outlive the reports.
Result<std::unique_ptr<RunReports>, Error> wire_reports(const RunOptions& options,
                                                        std::size_t thread_count, ConsoleSink& sink,
                                                        RunInterruption& interruption);

}  // namespace gz
