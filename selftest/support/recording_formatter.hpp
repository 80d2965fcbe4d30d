// RecordingFormatter: a RunReport that writes each call down as one line of text.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runner/vocabulary/run_events.hpp"

namespace gz::test_support {

/// Records "run_start 3 seed=none", "test_start NAME", "test_timeout NAME", "test_result NAME
/// ok|FAILED|FAILED: message|ignored|time limit exceeded", "test_retry NAME TRY/TRIES WORD",
/// "test_flaky NAME TRY/TRIES", "slowest_tests NAME...", "run_finish passed|failed" (the tally's
/// verdict) and "run_cut_short COUNT MESSAGE". Hooks let a test act at a call (open a gate,
/// fail with an output error).
class RecordingFormatter final : public QuietRunReport {
 public:
  std::vector<std::string> events;
  /// The output of each result, by test name.
  std::map<std::string, std::string> outputs;
  /// The duration of each result, by test name, and of each failed try, by "NAME try N".
  std::map<std::string, std::optional<Duration>> durations;
  /// The tally as run_finish saw it.
  RunTally final_tally;
  /// Called after each event is recorded; an error ends the run with it.
  std::function<Written(const std::string& event)> on_event;

  Written run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    return record("run_start " + std::to_string(test_count) +
                  " seed=" + (shuffle_seed ? std::to_string(*shuffle_seed) : std::string("none")));
  }
  Written test_start(const TestEntry& entry) override {
    return record("test_start " + std::string(entry.name));
  }
  Written test_timeout(const TestEntry& entry) override {
    return record("test_timeout " + std::string(entry.name));
  }
  Written test_result(const TestEntry& entry, const TestOutcome& outcome,
                      std::optional<Duration> duration, std::string_view output,
                      const RunTally& tally) override {
    const std::string name(entry.name);
    outputs[name] = std::string(output);
    durations[name] = duration;
    results_before.push_back(tally.results_received());
    return record("test_result " + name + " " + outcome_word(outcome));
  }
  Written test_retry(const TestEntry& entry, const TestTry& failed_try) override {
    durations[std::string(entry.name) + " try " + std::to_string(failed_try.number)] =
        failed_try.duration;
    return record("test_retry " + std::string(entry.name) + " " +
                  std::to_string(failed_try.number) + "/" + std::to_string(failed_try.of) + " " +
                  outcome_word(failed_try.outcome));
  }
  Written test_flaky(const TestEntry& entry, const FlakyResult& result,
                     const RunTally& tally) override {
    outputs[std::string(entry.name)] = result.output;
    durations[std::string(entry.name)] = result.duration;
    results_before.push_back(tally.results_received());
    return record("test_flaky " + std::string(entry.name) + " " + std::to_string(result.passed_on) +
                  "/" + std::to_string(result.of));
  }
  Written slowest_tests(const std::vector<SlowTest>& slowest) override {
    std::string line = "slowest_tests";
    for (const SlowTest& test : slowest) {
      // Appended piece by piece: GCC 12's optimised build takes `" " + name` for an overlapping
      // copy.
      line += ' ';
      line += test.entry.name;
    }
    return record(line);
  }
  Written run_finish(const RunTally& tally, Duration) override {
    final_tally = tally;
    return record(std::string("run_finish ") + (tally.run_passed() ? "passed" : "failed"));
  }
  Written run_cut_short(const RunTally& /*tally*/, const std::vector<CutOffTest>& cut_off,
                        std::string_view message) override {
    return record("run_cut_short " + std::to_string(cut_off.size()) + " " + std::string(message));
  }

  /// How many results the tally counted when each test_result came.
  std::vector<std::size_t> results_before;

  static std::string outcome_word(const TestOutcome& outcome) {
    switch (outcome.kind) {
      case TestOutcome::Kind::Passed:
        return "ok";
      case TestOutcome::Kind::Failed:
        return "FAILED";
      case TestOutcome::Kind::FailedWithMessage:
        return "FAILED: " + outcome.message;
      case TestOutcome::Kind::Ignored:
        return "ignored";
      case TestOutcome::Kind::Benchmarked:
        return "bench";
      case TestOutcome::Kind::TimeLimitExceeded:
        break;
    }
    return "time limit exceeded";
  }

 private:
  Written record(std::string event) {
    events.push_back(event);
    if (on_event) return on_event(event);
    return Unit{};
  }
};

}  // namespace gz::test_support
