// JunitReport: a run as one JUnit XML document on one line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/console/byte_output.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

class JunitPieces;

/// Writes the XML declaration when the run starts and keeps every result; when the run finishes,
/// writes the rest of the document (the suite element carries the totals) as one line ended by a
/// line feed. Each piece goes to the output with one write; no piece holds a line feed. Never
/// colours. Has no listing form.
class JunitReport final : public RunReport {
 public:
  /// What a failure element of a failed test carries.
  enum class FailureText {
    /// Only the runner's own message, if any (`<failure type="assert"/>`): the document on
    /// standard output.
    Bare,
    /// A message attribute with the failure's first line (at most kMessageBytes of it) and the
    /// test's whole report as its body: the JUnit file, for CI servers that show the message.
    Full,
  };
  /// The longest message attribute of FailureText::Full, in bytes.
  static constexpr std::size_t kMessageBytes = 1024;

  /// `output` (a console sink or a JUnit file) must outlive the report. `show_output`
  /// (--show-output) adds the captured output of passing tests.
  JunitReport(ByteOutput& output, bool show_output, FailureText failure_text = FailureText::Bare)
      : sink_(output), show_output_(show_output), failure_text_(failure_text) {}

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  /// Keeps the result with its duration (0 when none was measured) and output; writes nothing.
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
  /// Keeps the failed try for the test's element: a rerunFailure when the test fails on every
  /// try, a flakyFailure when it passes on a later one.
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override;
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override;
  /// Nothing: every testcase has its time.
  Written slowest_tests(const std::vector<SlowTest>& slowest) override;
  Written run_finish(const RunTally& tally, Duration run_duration) override;

  /// The rest of the document with the results kept so far, then each test in `cut_off` as an
  /// error whose message is `message` (its time from its start), the suite's errors attribute
  /// counting them.
  Written run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                        std::string_view message) override;

 private:
  struct Collected {
    TestEntry entry;
    TestOutcome outcome;
    /// All tries together.
    Duration duration;
    std::string output;
    /// The tries that failed before this result, in order.
    std::vector<TestTry> failed_tries;
    /// Passed on a later try.
    bool flaky = false;
  };

  void write_testcase(JunitPieces& pieces, const Collected& result) const;
  /// The failure element of a failed result, in the form `failure_text_` asks for.
  std::string failure_element(const Collected& result) const;
  /// Everything after the declaration, the testcases being the results kept so far and then
  /// `cut_off`; empties the results.
  Written write_document(std::size_t failed, std::size_t ignored,
                         const std::vector<CutOffTest>& cut_off, std::string_view message);

  ByteOutput& sink_;
  bool show_output_;
  FailureText failure_text_;
  std::size_t test_count_ = 0;
  std::vector<Collected> results_;
  /// The failed tries of the tests being tried again, by test name.
  std::map<std::string, std::vector<TestTry>, std::less<>> tries_;
};

}  // namespace gz
