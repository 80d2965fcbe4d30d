// Tests of the listing in its three forms, with filters, the log file and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/entry/listing.hpp"
#include "runner/entry/run_flow.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/recording_sink.hpp"
#include "selftest/support/shipped_cases.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

namespace fs = std::filesystem;
using test_support::RecordingSink;

// Expected console lines, in the order of the table. The terse form is exactly this text; the
// pretty form adds a blank line and the totals.
constexpr std::string_view kNineLines =
    "golden_cleanup_session_empty: test\n"
    "golden_deliver: test\n"
    "golden_deliver_no_target: test\n"
    "golden_list_empty: test\n"
    "golden_session_resume_empty: test\n"
    "golden_setup: test\n"
    "golden_stop_all: test\n"
    "golden_stop_nonexistent: test\n"
    "golden_unknown_cmd: test\n";

// Sets just what decides the listing's form and selection; the other options keep their defaults
// unless a test changes them afterwards.
RunOptions listing(ReportFormat format, std::vector<std::string> filters = {}, bool exact = false) {
  RunOptions options;
  options.list = true;
  options.format = format;
  options.filters = std::move(filters);
  options.exact = exact;
  return options;
}

// The golden suite's table as shipped.
std::span<const TestEntry> nine_cases() {
  // Static because the returned span only points at the entries: the vector has to outlive the
  // call. It is built once, on first use.
  static const std::vector<TestEntry> table = selftest::shipped_golden_tests();
  return table;
}

// Runs the listing into a recording sink and returns the text. The checks in here are EXPECT,
// since a function that returns a value cannot use ASSERT; a failed listing is therefore reported
// and the text so far still comes back.
std::string listed(const RunOptions& options, std::span<const TestEntry> table = nine_cases()) {
  RecordingSink sink;
  const auto written = list_tests(options, table, sink);
  // The message after << is evaluated only when the check fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(written.has_value()) << detailed(written.error());
  // The console forms flush every piece (the JSON lines need no flush: each is one write).
  if (options.format != ReportFormat::Json) {
    EXPECT_EQ(sink.unflushed(), "");
  }
  // The recording sink shows a colour as a mark such as <fg 2>, so the absence of "<fg" means that
  // the listing set no colour.
  EXPECT_EQ(sink.text().find("<fg"), std::string::npos);
  return sink.text();
}

TEST(Listing, PrettyAndTerseFormsOfTheNineTests) {
  EXPECT_EQ(listed(listing(ReportFormat::Pretty)),
            std::string(kNineLines) + "\n9 tests, 0 benchmarks\n");
  // JUnit has no listing form of its own.
  EXPECT_EQ(listed(listing(ReportFormat::Junit)),
            std::string(kNineLines) + "\n9 tests, 0 benchmarks\n");
  EXPECT_EQ(listed(listing(ReportFormat::Terse)), kNineLines);
}

TEST(Listing, FiltersAsARunDoes) {
  // An exact filter must equal the whole name. One match also shows the singular "1 test" beside
  // the plural "0 benchmarks".
  EXPECT_EQ(listed(listing(ReportFormat::Pretty, {"golden_setup"}, true)),
            "golden_setup: test\n\n1 test, 0 benchmarks\n");
  // Without exact, a filter matches anywhere in the name, so "deliver" finds both golden_deliver
  // and golden_deliver_no_target.
  EXPECT_EQ(listed(listing(ReportFormat::Terse, {"deliver"})),
            "golden_deliver: test\ngolden_deliver_no_target: test\n");
  // An entry needs to match just one of the filters: "stop" finds two entries and "list" one. The
  // skip text "all" then removes golden_stop_all. The result stays in table order, so the "list"
  // match comes first although its filter is second.
  RunOptions skipping = listing(ReportFormat::Terse, {"stop", "list"});
  skipping.skip = {"all"};
  EXPECT_EQ(listed(skipping), "golden_list_empty: test\ngolden_stop_nonexistent: test\n");
}

TEST(Listing, NoMatchInEachForm) {
  // With no entries the totals stand alone, without the blank line that otherwise separates them
  // from the names.
  EXPECT_EQ(listed(listing(ReportFormat::Pretty, {"nothing"})), "0 tests, 0 benchmarks\n");
  EXPECT_EQ(listed(listing(ReportFormat::Terse, {"nothing"})), "");
  // JSON keeps its opening and closing events even when nothing matches, so a reader of the stream
  // still gets a complete suite with zero counts.
  EXPECT_EQ(listed(listing(ReportFormat::Json, {"nothing"})),
            "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, \"benchmarks\": 0, "
            "\"total\": 0, \"ignored\": 0 }\n");
}

// Five entries that mix both kinds with ignored and plain ones, the two benchmarks at the ends.
// The first ignored entry has a message with quotes and a backslash, which JSON must escape; the
// second has none.
std::vector<TestEntry> mixed_table() {
  std::vector<TestEntry> table = {
      test_support::named_entry("a_bench"), test_support::named_entry("b_plain"),
      test_support::ignored_entry("c_ignored", "needs \"a\" \\ network"),
      test_support::ignored_entry("d_ignored_too"), test_support::named_entry("e_bench_too")};
  table[0].kind = TestKind::Benchmark;
  table[4].kind = TestKind::Benchmark;
  std::uint32_t line = 10;
  for (TestEntry& entry : table) {
    entry.source_file = "tests/golden_zib.cpp";
    entry.start_line = line;
    entry.start_column = 4;
    entry.end_line = line;
    // The end column depends on the length of the name, so that entries differ: "a_bench" has 7
    // characters and ends at 11, "d_ignored_too" has 13 and ends at 17.
    entry.end_column = 4 + static_cast<std::uint32_t>(entry.name.size());
    line += 10;
  }
  return table;
}

TEST(Listing, JsonFormWithKindsAndIgnoredEntries) {
  const std::vector<TestEntry> table = mixed_table();
  // The path as this system writes paths: a JSON string holds a backslash as two.
  std::string path = display_source_file("tests/golden_zib.cpp");
  // Where the displayed path uses a backslash, the expected text needs the escaped form, because
  // the lambda below pastes the path into the JSON line unchanged.
  if (path.find('\\') != std::string::npos) path = "tests\\\\golden_zib.cpp";
  // Builds one expected "discovered" line. The ignore flag is passed as text because it stands in
  // the JSON without quotes. One number serves as start and end line, as mixed_table gives both
  // the same value.
  const auto line = [&](std::string_view kind, std::string_view name, std::string_view ignore,
                        std::string_view message, int at, int end) {
    return "{ \"type\": \"" + std::string(kind) + "\", \"event\": \"discovered\", \"name\": \"" +
           std::string(name) + "\", \"ignore\": " + std::string(ignore) +
           ", \"ignore_message\": \"" + std::string(message) + "\", \"source_path\": \"" + path +
           "\", \"start_line\": " + std::to_string(at) +
           ", \"start_col\": 4, \"end_line\": " + std::to_string(at) +
           ", \"end_col\": " + std::to_string(end) + " }\n";
  };
  // Ignored entries count in their kind as well: three tests and two benchmarks make the total of
  // 5, and the 2 ignored are among those three tests.
  EXPECT_EQ(listed(listing(ReportFormat::Json), table),
            "{ \"type\": \"suite\", \"event\": \"discovery\" }\n" +
                line("benchmark", "a_bench", "false", "", 10, 11) +
                line("test", "b_plain", "false", "", 20, 11) +
                line("test", "c_ignored", "true", R"(needs \"a\" \\ network)", 30, 13) +
                line("test", "d_ignored_too", "true", "", 40, 17) +
                line("benchmark", "e_bench_too", "false", "", 50, 15) +
                "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 3, \"benchmarks\": 2, "
                "\"total\": 5, \"ignored\": 2 }\n");
  // The pretty form does not tell ignored entries apart: c_ignored is shown as a plain test.
  EXPECT_EQ(listed(listing(ReportFormat::Pretty), table),
            "a_bench: benchmark\nb_plain: test\nc_ignored: test\nd_ignored_too: test\n"
            "e_bench_too: benchmark\n\n3 tests, 2 benchmarks\n");
}

TEST(Listing, OnlyIgnoredClearsTheFlagAndIncludeIgnoredKeepsAll) {
  const std::vector<TestEntry> table = mixed_table();
  RunOptions only = listing(ReportFormat::Json);
  // This mode selects the two ignored entries and lists them as ones that would run, so their flag
  // is false and the ignored count is 0. Both benchmarks drop out as well, since neither is
  // ignored.
  only.ignored_mode = IgnoredMode::Only;
  const std::string text = listed(only, table);
  EXPECT_NE(text.find("\"name\": \"c_ignored\", \"ignore\": false"), std::string::npos);
  EXPECT_EQ(text.find("b_plain"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\"tests\": 2, \"benchmarks\": 0, \"total\": 2, \"ignored\": 0 }\n"));
  RunOptions include = listing(ReportFormat::Json);
  // Including the ignored entries filters nothing out: all five remain, but with their flags
  // cleared the ignored count falls from 2 to 0.
  include.ignored_mode = IgnoredMode::Include;
  EXPECT_TRUE(listed(include, table)
                  .ends_with("\"tests\": 3, \"benchmarks\": 2, \"total\": 5, \"ignored\": 0 }\n"));
  // The singular of benchmarks.
  RunOptions one_bench = listing(ReportFormat::Pretty, {"a_bench"});
  EXPECT_EQ(listed(one_bench, table), "a_bench: benchmark\n\n0 tests, 1 benchmark\n");
}

TEST(Listing, RunOnlyOptionsChangeNothing) {
  RunOptions options = listing(ReportFormat::Pretty);
  // These settings concern a run. Shuffling in particular must not reorder the list, and the
  // colour mode must leave no marks in the text, which listed() checks.
  options.test_threads = 3;
  options.show_output = true;
  options.shuffle = true;
  options.shuffle_seed = 1;
  options.time_options = TimeOptions{};
  options.color = ColorMode::Always;
  EXPECT_EQ(listed(options), std::string(kNineLines) + "\n9 tests, 0 benchmarks\n");
}

// Gives each test a new folder under the system's temporary directory and removes it afterwards.
// The random number in the name keeps runs at the same time from sharing a folder.
class ListingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("gz_listing_test_" + std::to_string(platform::os_random_u64().value_or(0)));
    // The call returns an error that is false on success. A fatal failure here makes the test
    // framework skip the test body.
    ASSERT_FALSE(platform::create_private_directory(folder_));
  }
  void TearDown() override {
    // The overload with an error code reports a failed removal through it instead of throwing out
    // of TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(ListingFiles, LogFileGetsOneLinePerEntry) {
  RunOptions options = listing(ReportFormat::Terse, {"deliver"});
  options.logfile = platform::path_text(folder_ / "list.log");
  // The log is read after the listing has returned. Its lines put the kind first, "test
  // golden_deliver", while the console puts it last, and the log gets no totals.
  EXPECT_EQ(listed(options), "golden_deliver: test\ngolden_deliver_no_target: test\n");
  const auto log = platform::read_file(folder_ / "list.log");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(*log, "test golden_deliver\ntest golden_deliver_no_target\n");
}

TEST_F(ListingFiles, UnwritableLogFileStopsBeforeAnyLine) {
  // The parent folder "missing" does not exist, so the log cannot be created. JSON is tried too
  // because it writes an opening event before the entries, and even that must not come out.
  for (const ReportFormat format : {ReportFormat::Pretty, ReportFormat::Json}) {
    RunOptions options = listing(format);
    options.logfile = platform::path_text(folder_ / "missing" / "list.log");
    RecordingSink sink;
    const auto written = list_tests(options, nine_cases(), sink);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(sink.text(), "");
  }
}

TEST(Listing, AFailedWriteEndsTheListing) {
  RecordingSink sink;
  sink.fail_from(2);  // the first line and its flush go out
  // The second line meets the broken pipe. The error comes back to the caller, and neither the
  // remaining names nor the totals follow.
  const auto written = list_tests(listing(ReportFormat::Pretty), nine_cases(), sink);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, std::errc::broken_pipe);
  EXPECT_EQ(sink.text(), "golden_cleanup_session_empty: test\n");
}

TEST_F(ListingFiles, EntryFlowEndsAFailedListingWithTheIoErrorAndStatus101) {
  RunOptions options = listing(ReportFormat::Pretty);
  options.logfile = platform::path_text(folder_ / "missing" / "list.log");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // run_with_options turns the error of list_tests into a message and a status. Both streams are
  // captured, since the message belongs on standard error and standard output must stay empty.
  EXPECT_EQ(run_with_options(options, nine_cases()), 101);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(err.starts_with("error: io error when listing tests: ")) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  // Together with the check for a final line break, a count of one proves that the message is a
  // single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Listing, EntryFlowListsAndEndsWithStatus0) {
  ::testing::internal::CaptureStdout();
  // The same entry function returns 0 on success, and the captured output shows that it writes the
  // listing to standard output.
  EXPECT_EQ(run_with_options(listing(ReportFormat::Terse, {"golden_setup"}, true), nine_cases()),
            0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "golden_setup: test\n");
}

}  // namespace
}  // namespace gz
