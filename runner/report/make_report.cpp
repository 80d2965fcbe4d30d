// The formatter of a run's ReportFormat.
#include "runner/report/make_report.hpp"

#include "runner/console/use_color.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"

namespace gz {

// Turns the run's format into one formatter that writes to the caller's sink. The settings
// gathered before the switch reach only the two console formats, the only ones for which colour is
// worked out; the Json and Junit reports get just the sink and the show-output choice.
std::unique_ptr<RunReport> make_report(const RunOptions& options, std::size_t thread_count,
                                       ConsoleSink& sink) {
  ConsoleReportSettings settings;
  settings.multithreaded = thread_count >= 2;
  settings.show_output = options.show_output;
  settings.time_options = options.time_options;
  switch (options.format) {
    case ReportFormat::Pretty:
      settings.use_color = use_color(options);
      return std::make_unique<PrettyReport>(sink, std::move(settings));
    case ReportFormat::Terse:
      settings.use_color = use_color(options);
      return std::make_unique<TerseReport>(sink, std::move(settings));
    case ReportFormat::Json:
      return std::make_unique<JsonReport>(sink, options.show_output);
    // Leaves the switch for the return below it, so that every path of the function ends in a
    // report.
    case ReportFormat::Junit:
      break;
  }
  return std::make_unique<JunitReport>(sink, options.show_output);
}

}  // namespace gz
