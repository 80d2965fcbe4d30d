// JunitReport: a run as one JUnit XML document on one line.
#pragma once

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
  /// `output` (a console sink or a JUnit file) must outlive the report. `show_output`
  /// (--show-output) adds the captured output of passing tests.
  JunitReport(ByteOutput& output, bool show_output) : sink_(output), show_output_(show_output) {}

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  Written test_start(const TestEntry& entry) override;
  Written test_timeout(const TestEntry& entry) override;
  /// Keeps the result with its duration (0 when none was measured) and output; writes nothing.
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override;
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
    Duration duration;
    std::string output;
  };

  void write_testcase(JunitPieces& pieces, const Collected& result) const;
  /// Everything after the declaration, the testcases being the results kept so far and then
  /// `cut_off`; empties the results.
  Written write_document(std::size_t failed, std::size_t ignored,
                         const std::vector<CutOffTest>& cut_off, std::string_view message);

  ByteOutput& sink_;
  bool show_output_;
  std::size_t test_count_ = 0;
  std::vector<Collected> results_;
};

}  // namespace gz
