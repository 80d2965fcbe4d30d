// The run's reports as one: each call to every member, until the first output error.
#include "runner/report/run_reports.hpp"

#include <utility>

namespace gz {

// Fans each event of a run out to the reports it owns, in the order they were added. The event
// methods wrap the call in a lambda and hand it to one loop, which stops at the first error. Where
// an event carries a test's duration, it is withheld from Shown members unless the run reports
// times, while Measured members get it regardless.
void RunReports::add(std::unique_ptr<RunReport> report, Durations durations) {
  members_.push_back(Member{std::move(report), durations});
}

// With no members the loop does nothing and the call succeeds.
template <class Call>
Written RunReports::each(const Call& call) {
  for (Member& member : members_) {
    if (auto written = call(member); !written) return written;
  }
  return Unit{};
}

Written RunReports::run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return each([&](Member& member) { return member.report->run_start(test_count, shuffle_seed); });
}

Written RunReports::test_start(const TestEntry& entry) {
  return each([&](Member& member) { return member.report->test_start(entry); });
}

Written RunReports::test_timeout(const TestEntry& entry) {
  return each([&](Member& member) { return member.report->test_timeout(entry); });
}

Written RunReports::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                std::optional<Duration> duration, std::string_view output,
                                const RunTally& tally) {
  return each([&](Member& member) {
    return member.report->test_result(entry, outcome, duration_for(member, duration), output,
                                      tally);
  });
}

Written RunReports::test_retry(const TestEntry& entry, const TestTry& failed_try) {
  return each([&](Member& member) {
    if (member.durations == Durations::Measured || report_time_) {
      return member.report->test_retry(entry, failed_try);
    }
    // The duration sits inside the try, so it is cleared in a copy made for this member; the
    // caller's try stays whole for a Measured member later in the list.
    TestTry shown = failed_try;
    shown.duration.reset();
    return member.report->test_retry(entry, shown);
  });
}

Written RunReports::test_flaky(const TestEntry& entry, const FlakyResult& result,
                               const RunTally& tally) {
  return each([&](Member& member) {
    if (member.durations == Durations::Measured || report_time_) {
      return member.report->test_flaky(entry, result, tally);
    }
    FlakyResult shown = result;
    shown.duration.reset();
    // The failed tries carry times of their own: for a test that failed twice and then passed,
    // three durations are cleared.
    for (TestTry& failed : shown.failed_tries) failed.duration.reset();
    return member.report->test_flaky(entry, shown, tally);
  });
}

Written RunReports::slowest_tests(const std::vector<SlowTest>& slowest) {
  return each([&](Member& member) { return member.report->slowest_tests(slowest); });
}

// The duration of the whole run goes to every member, whatever its Durations setting, which covers
// only the times of single tests.
Written RunReports::run_finish(const RunTally& tally, Duration run_duration) {
  return each([&](Member& member) { return member.report->run_finish(tally, run_duration); });
}

Written RunReports::run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                                  std::string_view message) {
  return each(
      [&](Member& member) { return member.report->run_cut_short(tally, cut_off, message); });
}

}  // namespace gz
