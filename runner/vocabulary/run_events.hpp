// The vocabulary of a run: outcomes, completed tests, the tally, the run report and the listing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The figures of a benchmark's measurement, each sample in nanoseconds per iteration.
struct BenchFigures {
  double median = 0;
  /// The largest sample minus the smallest.
  double deviation = 0;
  /// All samples added up.
  double sum = 0;
  /// Throughput, 0 when the benchmark does not count bytes.
  std::uint64_t mib_per_second = 0;
  friend bool operator==(const BenchFigures&, const BenchFigures&) = default;
};

/// The result of one test.
struct TestOutcome {
  enum class Kind { Passed, Failed, FailedWithMessage, Ignored, Benchmarked, TimeLimitExceeded };
  Kind kind = Kind::Passed;
  /// The runner's message for FailedWithMessage; the measurement's summary for Benchmarked.
  std::string message;
  /// For Benchmarked.
  BenchFigures bench;

  static TestOutcome passed() { return {Kind::Passed, {}, {}}; }
  static TestOutcome failed() { return {Kind::Failed, {}, {}}; }
  static TestOutcome failed_with_message(std::string m) {
    return {Kind::FailedWithMessage, std::move(m), {}};
  }
  static TestOutcome ignored() { return {Kind::Ignored, {}, {}}; }
  static TestOutcome time_limit_exceeded() { return {Kind::TimeLimitExceeded, {}, {}}; }
  static TestOutcome benchmarked(BenchFigures figures, std::string summary) {
    return {Kind::Benchmarked, std::move(summary), figures};
  }

  bool counts_as_failure() const {
    return kind == Kind::Failed || kind == Kind::FailedWithMessage ||
           kind == Kind::TimeLimitExceeded;
  }
  friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

using Duration = std::chrono::nanoseconds;

/// How long a test may run in a parallel run before the long-running warning.
inline constexpr std::chrono::seconds kLongRunningAfter{60};

/// What a worker hands to the driver when a test ends.
struct CompletedTest {
  /// The test's position among the kept entries; unique within the run.
  std::size_t id = 0;
  TestEntry entry;
  TestOutcome outcome;
  /// How long the test ran, measured for every test that ran whether or not the run reports
  /// times (the JUnit file always shows it); none for a test that did not run.
  std::optional<Duration> duration;
  /// Captured bytes, not necessarily valid UTF-8.
  std::string output;
};

struct TestRecord {
  TestEntry entry;
  std::string output;
};

/// One failed try of a test that the run tries again (GOLDEN_TEST_RETRIES).
struct TestTry {
  /// 1 for the test's first run.
  std::size_t number = 1;
  /// The most tries the test may take: the retries and the first run.
  std::size_t of = 1;
  TestOutcome outcome;
  std::optional<Duration> duration;
  /// Captured bytes, not necessarily valid UTF-8.
  std::string output;
};

/// A test that failed and then passed on a later try.
struct FlakyResult {
  /// The try that passed (2 or more) and the most tries the test could take.
  std::size_t passed_on = 2;
  std::size_t of = 2;
  /// The passing try's duration and captured output.
  std::optional<Duration> duration;
  std::string output;
  /// Every try before the passing one, in order.
  std::vector<TestTry> failed_tries;
};

/// A test of the slowest list (GOLDEN_TEST_SLOWEST) with the time its tries took together.
struct SlowTest {
  TestEntry entry;
  Duration duration{};
};

/// The captured outputs of `tries`, each after a line "---- try N of M ----", then `last` after
/// the line of try `last_number`: every try's report of a test that was tried more than once.
std::string outputs_of_tries(const std::vector<TestTry>& tries, std::size_t last_number,
                             std::string_view last);

/// The running count of a run, owned by the runner thread.
struct RunTally {
  std::size_t total = 0;
  std::size_t filtered_out = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  /// Tests that passed only on a later try; counted apart from passed.
  std::size_t flaky = 0;
  /// A flaky test fails the run (GOLDEN_TEST_FLAKY=fail).
  bool flaky_fails_run = false;
  std::vector<TestRecord> successes;
  std::vector<TestRecord> failures;
  std::vector<TestRecord> time_failures;
  std::vector<TestRecord> ignored_entries;
  /// Each flaky test with the outputs of its failed tries (outputs_of_tries), in result order.
  std::vector<TestRecord> flaky_entries;

  std::size_t results_received() const { return passed + failed + ignored + measured + flaky; }
  /// The run's verdict: it passed exactly when nothing failed (nor, when flaky tests fail the
  /// run, was flaky).
  bool run_passed() const { return failed == 0 && !(flaky_fails_run && flaky != 0); }
  /// Takes in one result, after the formatter has seen it.
  void record(const TestEntry& entry, const TestOutcome& outcome, std::string output);
  /// Takes in a flaky result, after the formatter has seen it: its failed tries in
  /// flaky_entries, its passing try in successes.
  void record_flaky(const TestEntry& entry, const FlakyResult& result);
};

/// A test that was under way when the run was interrupted.
struct CutOffTest {
  TestEntry entry;
  /// From its start to the end of the run.
  Duration elapsed{};
};

/// Totals of a listing.
struct DiscoveryTotals {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  /// Listed entries whose ignored flag is set when they are listed.
  std::size_t ignored = 0;
};

/// An output error, or success.
using Written = Result<Unit, Error>;

/// A report of a run. Calls come from the runner thread only, in the order: run_start, then per
/// test test_start, at most one test_timeout, a test_retry for each failed try that is tried
/// again, and test_result (or test_flaky, for a test that passed on a later try); then
/// slowest_tests when the run lists its slowest tests, and run_finish, or run_cut_short when an
/// ending signal ends the run. The verdict is the tally's (RunTally::run_passed), never a
/// report's. Every event is pure here, so that a set of reports or a report that wraps another
/// cannot miss one; a report that shows few events derives from QuietRunReport.
class RunReport {
 public:
  virtual ~RunReport() = default;

  virtual Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual Written test_start(const TestEntry& entry) = 0;
  virtual Written test_timeout(const TestEntry& entry) = 0;
  /// `tally` does not count this result yet.
  virtual Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                              std::optional<Duration> duration, std::string_view output,
                              const RunTally& tally) = 0;
  /// A try of `entry` failed and the test runs again, in a new home, at once.
  virtual Written test_retry(const TestEntry& entry, const TestTry& failed_try) = 0;
  /// In place of test_result for a test that passed on a later try. `tally` does not count it
  /// yet.
  virtual Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                             const RunTally& tally) = 0;
  /// The slowest tests of the run, slowest first, right before run_finish (GOLDEN_TEST_SLOWEST).
  virtual Written slowest_tests(const std::vector<SlowTest>& slowest) = 0;
  virtual Written run_finish(const RunTally& tally, Duration run_duration) = 0;
  /// In place of run_finish for a run that an ending signal cut short: `tally` holds the results
  /// reported so far, `cut_off` were under way, `message` names the signal ("interrupted by
  /// SIGINT"). A report that writes nothing for it keeps this.
  virtual Written run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                                std::string_view message) {
    (void)tally;
    (void)cut_off;
    (void)message;
    return Unit{};
  }
};

/// A report that shows only some events: every event does nothing until a report overrides it.
class QuietRunReport : public RunReport {
 public:
  Written run_start(std::size_t /*test_count*/,
                    std::optional<std::uint64_t> /*shuffle_seed*/) override {
    return Unit{};
  }
  Written test_start(const TestEntry& /*entry*/) override { return Unit{}; }
  Written test_timeout(const TestEntry& /*entry*/) override { return Unit{}; }
  Written test_result(const TestEntry& /*entry*/, const TestOutcome& /*outcome*/,
                      std::optional<Duration> /*duration*/, std::string_view /*output*/,
                      const RunTally& /*tally*/) override {
    return Unit{};
  }
  Written test_retry(const TestEntry& /*entry*/, const TestTry& /*failed_try*/) override {
    return Unit{};
  }
  Written test_flaky(const TestEntry& /*entry*/, const FlakyResult& /*result*/,
                     const RunTally& /*tally*/) override {
    return Unit{};
  }
  Written slowest_tests(const std::vector<SlowTest>& /*slowest*/) override { return Unit{}; }
  Written run_finish(const RunTally& /*tally*/, Duration /*run_duration*/) override {
    return Unit{};
  }
};

/// The listing form of a report format (--list). Calls come in the order: discovery_start, then
/// test_discovered per listed entry, then discovery_finish.
class TestListing {
 public:
  virtual ~TestListing() = default;

  virtual Written discovery_start() = 0;
  virtual Written test_discovered(const TestEntry& entry, std::string_view kind_word) = 0;
  virtual Written discovery_finish(const DiscoveryTotals& totals) = 0;
};

}  // namespace gz
