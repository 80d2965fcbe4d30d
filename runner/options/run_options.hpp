// RunOptions: the settings of one run, as the command line and environment give them.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "runner/options/partition.hpp"
#include "runner/options/term_search.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

// Holds the settings of one run as plain values, with defaults for whatever nothing sets, and the
// names of the environment variables. RunOptions gathers the modes, the filters and an optional
// TimeOptions, which in turn maps a test's origin to its pair of durations. The types check
// nothing themselves, so whoever fills them must keep rules such as the order of warn and
// critical.
enum class IgnoredMode { Normal, Include, Only };
enum class ColorMode { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json, Junit };

/// Warn and critical durations of one TestOrigin; warn is never above critical.
struct TimeThreshold {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;
  friend bool operator==(const TimeThreshold&, const TimeThreshold&) = default;
};

struct TimeOptions {
  /// On exactly when --ensure-time was given.
  bool error_on_excess = false;
  TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeThreshold doc_example{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  // Converts to the stored milliseconds without loss: 60 seconds become 60000.
  TimeThreshold unknown{std::chrono::seconds(60), std::chrono::seconds(120)};

  // The reference points into this object and must not outlive it.
  const TimeThreshold& threshold(TestOrigin origin) const {
    switch (origin) {
      case TestOrigin::Unit:
        return unit;
      case TestOrigin::Integration:
        return integration;
      case TestOrigin::DocExample:
        return doc_example;
      case TestOrigin::Unknown:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumerators.
        break;
    }
    return unknown;
  }
  friend bool operator==(const TimeOptions&, const TimeOptions&) = default;
};

/// What a run does when its filters and skips leave no test: `pass` (or unset), `warn` or `fail`.
enum class NoTestsAction { Pass, Warn, Fail };

/// A setting that a variable gives the run, read with the command line: its value, or the message
/// that the runner thread ends the program with when the run first needs it (a listing never
/// does), so that a bad value stops the program at the same step as before it was read.
template <class T>
using RunSetting = Result<T, std::string>;

struct RunOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  bool force_in_process = false;
  bool exclude_should_panic = false;
  IgnoredMode ignored_mode = IgnoredMode::Normal;
  bool run_tests = true;
  bool bench_mode = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  ColorMode color = ColorMode::Auto;
  ReportFormat format = ReportFormat::Pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;
  std::vector<std::string> skip;
  std::optional<TimeOptions> time_options;
  bool show_output = false;
  bool fail_fast = false;
  /// How many more times a failed test runs (GOLDEN_TEST_RETRIES); 0 runs every test once.
  std::size_t retries = 0;
  /// A test that passes only on a later try fails the run (GOLDEN_TEST_FLAKY=fail).
  bool flaky_fails = false;
  /// How many of the slowest tests the run lists after its summary (GOLDEN_TEST_SLOWEST).
  std::size_t slowest = 0;
  /// Applied after the filters, in this order: each keeps its part of what the one before kept
  /// (the partition variable's, then an outside runner's shard).
  std::vector<Partition> partitions;
  /// The thread-count variable's count when --test-threads is absent; none when it is unset.
  RunSetting<std::optional<std::size_t>> threads_variable = std::optional<std::size_t>();
  /// What a run that selects no test does (GOLDEN_TEST_NO_TESTS).
  RunSetting<NoTestsAction> no_tests = NoTestsAction::Pass;
  /// The file that also gets the run's JUnit document: the JUnit variable's path, else the XML
  /// file of an outside runner's protocol; none when neither is set to more than the empty text.
  RunSetting<std::optional<std::filesystem::path>> junit_path =
      std::optional<std::filesystem::path>();
  /// NO_COLOR is set and not empty: --color auto does not colour.
  bool no_color = false;
  /// What the environment says about the terminal the console reports colour.
  TermSearch terminal;
  /// The files of an outside runner's protocol: the shard status file, and the marker of an
  /// early end; none when unset or empty.
  std::optional<std::filesystem::path> shard_status_file;
  std::optional<std::filesystem::path> premature_exit_file;

  // Compares every field, so a new field takes part by itself but its type needs an operator==.
  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

/// Environment variables the runner reads.
inline constexpr const char* kCaptureVariable = "GOLDEN_TEST_NOCAPTURE";
inline constexpr const char* kThreadsVariable = "GOLDEN_TEST_THREADS";
inline constexpr const char* kShuffleVariable = "GOLDEN_TEST_SHUFFLE";
inline constexpr const char* kShuffleSeedVariable = "GOLDEN_TEST_SHUFFLE_SEED";
inline constexpr const char* kTimeUnitVariable = "GOLDEN_TEST_TIME_UNIT";
inline constexpr const char* kTimeIntegrationVariable = "GOLDEN_TEST_TIME_INTEGRATION";
inline constexpr const char* kTimeDocExampleVariable = "GOLDEN_TEST_TIME_DOCEXAMPLE";
inline constexpr const char* kUnstableVariable = "GOLDEN_TEST_UNSTABLE";
/// A file that also gets the run's JUnit document, whatever the format.
inline constexpr const char* kJunitPathVariable = "GOLDEN_TEST_JUNIT_PATH";
inline constexpr const char* kRetriesVariable = "GOLDEN_TEST_RETRIES";
inline constexpr const char* kFlakyVariable = "GOLDEN_TEST_FLAKY";
inline constexpr const char* kSlowestVariable = "GOLDEN_TEST_SLOWEST";
/// What a run that selects no test does.
inline constexpr const char* kNoTestsVariable = "GOLDEN_TEST_NO_TESTS";
/// The part of the selected tests that this run keeps: `slice:K/N` or `hash:K/N`.
inline constexpr const char* kPartitionVariable = "GOLDEN_TEST_PARTITION";

/// The variables of an outside runner's test protocol (sharding, the XML file, a filter, the
/// marker of an early end), which only such a runner sets.
inline constexpr const char* kTotalShardsVariable = "TEST_TOTAL_SHARDS";
inline constexpr const char* kShardIndexVariable = "TEST_SHARD_INDEX";
inline constexpr const char* kShardStatusFileVariable = "TEST_SHARD_STATUS_FILE";
inline constexpr const char* kXmlOutputFileVariable = "XML_OUTPUT_FILE";
inline constexpr const char* kTestOnlyVariable = "TESTBRIDGE_TEST_ONLY";
inline constexpr const char* kPrematureExitFileVariable = "TEST_PREMATURE_EXIT_FILE";

}  // namespace gz
