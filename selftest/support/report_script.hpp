// Plays a run's events into a report formatter the way the run driver does, with fixed times.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/vocabulary/run_events.hpp"

namespace gz::test_support {

/// One result of a scripted run, in arrival order.
struct ScriptedResult {
  TestEntry entry;
  TestOutcome outcome;
  std::string output;
  std::optional<Duration> duration;
};

struct RunScript {
  std::size_t filtered_out = 0;
  std::optional<std::uint64_t> shuffle_seed = std::nullopt;
  std::vector<ScriptedResult> results = {};
  Duration run_duration{};
};

/// run_start with the number of results, then per result test_start, test_result (with the tally
/// not counting it yet) and the tally update, then run_finish. Every call must succeed; answers
/// the run's verdict from the tally (false also when a call failed).
inline bool play_run(RunReport& report, const RunScript& script) {
  RunTally tally;
  tally.total = script.results.size();
  tally.filtered_out = script.filtered_out;
  bool all_written = report.run_start(tally.total, script.shuffle_seed).has_value();
  for (const ScriptedResult& result : script.results) {
    all_written = all_written && report.test_start(result.entry).has_value();
    all_written =
        all_written &&
        report.test_result(result.entry, result.outcome, result.duration, result.output, tally)
            .has_value();
    tally.record(result.entry, result.outcome, result.output);
  }
  const Written finished = report.run_finish(tally, script.run_duration);
  EXPECT_TRUE(all_written);
  EXPECT_TRUE(finished.has_value());
  return all_written && finished.has_value() && tally.run_passed();
}

/// Passing results without output for each name, in the order given.
inline std::vector<ScriptedResult> passes(std::initializer_list<std::string_view> names) {
  std::vector<ScriptedResult> results = {};
  for (const std::string_view name : names) {
    TestEntry entry;
    entry.name = name;
    results.push_back({entry, TestOutcome::passed(), {}, std::nullopt});
  }
  return results;
}

/// The nine shipped cases passing one after another in table order, in a run of 1.25 s.
inline RunScript nine_passing_in_table_order() {
  return RunScript{
      .results =
          passes({"golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                  "golden_list_empty", "golden_session_resume_empty", "golden_setup",
                  "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}),
      .run_duration = std::chrono::milliseconds(1250)};
}

/// The nine shipped cases as a parallel run finishes them, golden_stop_all second and failed with
/// an exit code mismatch, in a run of `run_duration`.
inline RunScript stop_all_failing_second(Duration run_duration) {
  RunScript script{.results = passes({"golden_list_empty", "golden_stop_all", "golden_unknown_cmd",
                                      "golden_stop_nonexistent", "golden_cleanup_session_empty",
                                      "golden_session_resume_empty", "golden_setup",
                                      "golden_deliver_no_target", "golden_deliver"}),
                   .run_duration = run_duration};
  script.results[1].outcome = TestOutcome::failed();
  script.results[1].output =
      "\nthread 'golden_stop_all' (6088) panicked at FILE:303:5:\n"
      "assertion `left == right` failed: exit code mismatch for stop_all\n"
      "  left: 1\n"
      " right: 0\n"
      "NOTE\n";
  return script;
}

}  // namespace gz::test_support
