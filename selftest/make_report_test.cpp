// Tests of the choice of the run's report, by format, with its colour and settings.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runner/report/json_report.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/make_report.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"
#include "selftest/support/recording_sink.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

// The cast gives a null pointer when the report has another type, so each check proves the
// concrete class behind the interface. Each report is a temporary that is gone at the end of its
// statement, which lets the four use one sink in turn.
TEST(MakeReport, ChoosesTheConsoleReportByFormat) {
  test_support::RecordingSink sink;
  RunOptions options;
  options.color = ColorMode::Never;
  options.format = ReportFormat::Pretty;
  EXPECT_NE(dynamic_cast<PrettyReport*>(make_report(options, 1, sink).get()), nullptr);
  options.format = ReportFormat::Terse;
  EXPECT_NE(dynamic_cast<TerseReport*>(make_report(options, 1, sink).get()), nullptr);
  options.format = ReportFormat::Json;
  EXPECT_NE(dynamic_cast<JsonReport*>(make_report(options, 1, sink).get()), nullptr);
  options.format = ReportFormat::Junit;
  EXPECT_NE(dynamic_cast<JunitReport*>(make_report(options, 1, sink).get()), nullptr);
}

TEST(MakeReport, MachineReadableReportsNeverColour) {
  RunOptions options;
  // Sets up the strongest case for colour: colour is forced on, times are enabled, and the test
  // below fails after two hours. JSON and JUnit must still write plain text, since marks would
  // break their syntax.
  options.color = ColorMode::Always;
  options.time_options = TimeOptions{};
  for (const ReportFormat format : {ReportFormat::Json, ReportFormat::Junit}) {
    options.format = format;
    test_support::RecordingSink sink;
    const auto report = make_report(options, 1, sink);
    RunTally tally;
    // The tally is kept by the caller and handed to the report, so the test sets the failure
    // itself to match the result it sends.
    tally.failed = 1;
    ASSERT_TRUE(report->run_start(1, std::nullopt));
    ASSERT_TRUE(report->test_result(test_support::named_entry("a"), TestOutcome::failed(),
                                    std::chrono::hours(2), "out", tally));
    ASSERT_TRUE(report->run_finish(tally, std::chrono::hours(2)));
    EXPECT_EQ(sink.text().find("<fg"), std::string::npos) << sink.text();
    EXPECT_EQ(sink.text().find("<reset>"), std::string::npos) << sink.text();
  }
}

TEST(MakeReport, PassesThreadCountColourTimesAndShowOutput) {
  const TestEntry entry = test_support::named_entry("golden_setup");
  RunOptions options;
  options.color = ColorMode::Always;
  options.show_output = true;
  options.time_options = TimeOptions{};

  test_support::RecordingSink single_sink;
  auto single = make_report(options, 1, single_sink);
  // With one thread the name goes out at the start and the line waits for its result.
  ASSERT_TRUE(single->test_start(entry));
  EXPECT_EQ(single_sink.text(), "test golden_setup ... ");

  test_support::RecordingSink parallel_sink;
  auto parallel = make_report(options, 2, parallel_sink);
  // With two threads other results could arrive in between, so the start writes nothing and the
  // name comes together with the result.
  ASSERT_TRUE(parallel->test_start(entry));
  EXPECT_EQ(parallel_sink.text(), "");
  ASSERT_TRUE(parallel->test_result(entry, TestOutcome::passed(), std::chrono::milliseconds(42), "",
                                    RunTally{}));
  // The tally given here is empty, so the summary says 0 passed although one test passed: the
  // report does not count for itself. The two "successes" headings appear because show_output is
  // set, and the green "ok" shows that the colour mode arrived.
  ASSERT_TRUE(parallel->run_finish(RunTally{}, std::chrono::milliseconds(0)));
  EXPECT_EQ(parallel_sink.text(), R"(test golden_setup ... <fg 2>ok<reset> <0.042s>

successes:

successes:

test result: <fg 2>ok<reset>. 0 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s

)");
}

}  // namespace
}  // namespace gz
