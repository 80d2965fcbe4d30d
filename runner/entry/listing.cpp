// The listing: filter as a run does, then one line per entry and the totals.
#include "runner/entry/listing.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/system.hpp"
#include "runner/execution/filter.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"

namespace gz {
namespace {

// Lists the selected tests without running them. The format picks a report object, used here only
// through TestListing: a start call, one call per entry in the order select_tests gives, then a
// finish call with the totals. An optional log file gets its line right after the entry has gone
// to the form. A failed step returns at once, so no totals follow an error.
std::unique_ptr<TestListing> listing_form(ReportFormat format, ConsoleSink& sink) {
  // Listings never colour, and nothing of a run's settings changes them.
  switch (format) {
    case ReportFormat::Terse:
      return std::make_unique<TerseReport>(sink, ConsoleReportSettings{});
    case ReportFormat::Json:
      return std::make_unique<JsonReport>(sink, false);
    case ReportFormat::Pretty:
    case ReportFormat::Junit:
      break;
  }
  // The JUnit report has no listing form.
  return std::make_unique<PrettyReport>(sink, ConsoleReportSettings{});
}

}  // namespace

std::string_view kind_word(const TestEntry& entry) {
  return entry.kind == TestKind::Benchmark ? "benchmark" : "test";
}

Written list_tests(const RunOptions& options, std::span<const TestEntry> table, ConsoleSink& sink) {
  const std::unique_ptr<TestListing> form = listing_form(options.format, sink);
  DiscoveryTotals totals;
  std::optional<LogFile> log;
  if (options.logfile) {
    auto created = LogFile::create(platform::path_from_text(*options.logfile));
    if (!created) return Err{created.error()};
    log.emplace(std::move(*created));
  }
  if (auto written = form->discovery_start(); !written) return written;
  for (const TestEntry& entry : select_tests(options, table).tests) {
    const std::string_view kind = kind_word(entry);
    // The conditional yields the counter itself, so the increment lands in totals. Ignored entries
    // are counted on top of their kind: one ignored benchmark raises both benchmarks and ignored
    // by 1.
    ++(entry.kind == TestKind::Benchmark ? totals.benchmarks : totals.tests);
    if (entry.ignored) ++totals.ignored;
    if (auto written = form->test_discovered(entry, kind); !written) return written;
    if (log) {
      if (auto written = log->write(std::string(kind) + " " + std::string(entry.name) + "\n");
          !written) {
        return written;
      }
    }
  }
  // Reached with an empty selection too, which gives a start and a finish with the totals
  // untouched.
  return form->discovery_finish(totals);
}

}  // namespace gz
