// The run's reports as one: each call to every member, until the first output error.
#include "runner/report/run_reports.hpp"

#include <utility>

namespace gz {

void RunReports::add(std::unique_ptr<RunReport> report, Durations durations) {
  members_.push_back(Member{std::move(report), durations});
}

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
  const std::optional<Duration> shown = report_time_ ? duration : std::nullopt;
  return each([&](Member& member) {
    return member.report->test_result(
        entry, outcome, member.durations == Durations::Measured ? duration : shown, output, tally);
  });
}

Written RunReports::run_finish(const RunTally& tally, Duration run_duration) {
  return each([&](Member& member) { return member.report->run_finish(tally, run_duration); });
}

Written RunReports::run_cut_short(const RunTally& tally, const std::vector<CutOffTest>& cut_off,
                                  std::string_view message) {
  return each(
      [&](Member& member) { return member.report->run_cut_short(tally, cut_off, message); });
}

}  // namespace gz
