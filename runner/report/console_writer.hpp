// ConsoleWriter and the pieces of text that the pretty and terse reports share.
#pragma once

#include <chrono>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/console/console_sink.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

/// What a console report is told when it is made.
struct ConsoleReportSettings {
  /// Colour the result words (see use_color).
  bool use_color = false;
  /// The run has two or more threads, so results arrive in any order and labels wait for them.
  bool multithreaded = false;
  /// Show the captured output of passing tests at the end (--show-output).
  bool show_output = false;
  /// Present when test times are measured; the pretty report then annotates each result.
  std::optional<TimeOptions> time_options = std::nullopt;
  /// Names of entries of kind Benchmark are padded with spaces on the right to this width so
  /// that their figures line up; other names are never padded.
  std::size_t bench_name_width = 0;
  /// How long a test runs before the run warns of it (test_timeout), as the warning says.
  std::chrono::seconds long_running_after = kLongRunningAfter;
};

/// Writes report pieces to a sink, each flushed at once so the console shows progress while a
/// slow test runs. Keeps the first error of the sink: from then on it writes nothing, so that a
/// report writes its text straight through and asks once per event (status).
class ConsoleWriter {
 public:
  ConsoleWriter(ConsoleSink& sink, bool use_color) : sink_(sink), use_color_(use_color) {}

  /// All of `bytes`, then a flush. Gives the status after it.
  const Written& text(std::string_view bytes);
  /// With colour on: the colour, all of `bytes`, the normal colours, then a flush. With colour
  /// off: the same as text. Gives the status after it.
  const Written& colored(std::string_view bytes, std::uint32_t color);

  /// Success, or the first error of a write.
  const Written& status() const { return status_; }

 private:
  ConsoleSink& sink_;
  bool use_color_;
  Written status_ = Unit{};
};

/// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n".
std::string start_line(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed);

/// "test {name} has been running for over {after} seconds\n", the seconds whole (60 by default).
std::string long_running_line(const TestEntry& entry, std::chrono::seconds after);

/// "test {name} ... " or "test {name} - {label} ... ", the label saying how the test is judged
/// ("should panic", "compile fail", "compile"); ignored entries have none.
std::string test_label(const TestEntry& entry, std::size_t bench_name_width);

/// "\n{kind}:\n", the captured outputs that are not empty as "---- {name} stdout ----" blocks in
/// the order given (one piece), "\n{kind}:\n" again and the names sorted, one per line.
void write_results_section(ConsoleWriter& out, std::string_view kind,
                           const std::vector<TestRecord>& records);

/// "\ntest result: ok|FAILED. {counts}; finished in {seconds}s\n\n", the verdict coloured; the
/// counts name the flaky tests only when there are some.
void write_summary(ConsoleWriter& out, const RunTally& tally, Duration run_duration);

/// " (try {number} of {of}, retrying)": the rest of the line of a failed try that runs again.
std::string retry_note(const TestTry& failed_try);

/// " (flaky: passed on try {number} of {of})".
std::string flaky_note(const FlakyResult& result);

/// "slowest {n} test(s):\n", a line "    {seconds}s {name}" for each (three decimals), then an
/// empty line; nothing for an empty list.
std::string slowest_text(const std::vector<SlowTest>& slowest);

/// "{name}: {kind}\n": one entry of a listing.
std::string discovered_line(const TestEntry& entry, std::string_view kind_word);

/// "{tests phrase}, {benchmarks phrase}\n", e.g. "1 test, 0 benchmarks".
std::string discovery_count_line(const DiscoveryTotals& totals);

}  // namespace gz
