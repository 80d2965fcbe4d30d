// Tests of the log file's lines, its creation and its errors.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#ifndef _WIN32
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#endif

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/log_file_report.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Each test works in its own new folder, so that a log left by one test cannot affect another.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto random = platform::os_random_u64();
    // Must come before the value is read: *random on an empty result would be undefined.
    ASSERT_TRUE(random.has_value());
    folder_ = fs::temp_directory_path() / ("gz_log_file_test_" + std::to_string(*random));
    ASSERT_FALSE(platform::create_private_directory(folder_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Reads the file back separately from the open log. A failed read is reported and gives an empty
  // string, because ASSERT cannot be used where a value is returned.
  static std::string content(const fs::path& path) {
    const auto text = platform::read_file(path);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
  }

  fs::path folder_;
};

TEST_F(LogFileTest, WritesOneLinePerResultAndNothingElse) {
  const TestEntry plain = test_support::named_entry("golden_setup");
  const TestEntry ignored = test_support::ignored_entry("golden_deliver");
  const TestEntry ignored_with_message =
      test_support::ignored_entry("golden_stop_all", "needs a network");
  const fs::path path = folder_ / "run.log";
  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value()) << detailed(log.error());

  // The entries are held by reference, so they have to be variables that outlive the table; a
  // temporary inside a row would not do.
  const struct {
    const TestEntry& entry;
    TestOutcome outcome;
    std::optional<Duration> duration;
  } results[] = {
      {plain, TestOutcome::passed(), std::nullopt},
      {plain, TestOutcome::passed(), milliseconds(42)},
      {plain, TestOutcome::failed(), std::nullopt},
      {plain, TestOutcome::failed_with_message("test did not panic as expected"), milliseconds(0)},
      {plain, TestOutcome::failed_with_message("two\nlines"), std::nullopt},
      {ignored, TestOutcome::ignored(), std::nullopt},
      {ignored_with_message, TestOutcome::ignored(), std::nullopt},
      {plain, TestOutcome::time_limit_exceeded(), std::chrono::nanoseconds(1'000'499'999)},
  };
  // The expected text follows the rows in order. A missing duration leaves out the brackets, while
  // a duration of zero still prints <0.000s>. The last row, 1.000499999 s, lies just under half a
  // millisecond above 1.000 and prints as <1.000s>. A message goes in unchanged, so "two\nlines"
  // spreads its result over two lines of the file.
  for (const auto& r : results) {
    ASSERT_TRUE(log->log_result(r.entry, r.outcome, r.duration).has_value());
  }
  EXPECT_EQ(content(path), R"(ok golden_setup
ok golden_setup <0.042s>
failed golden_setup
failed: test did not panic as expected golden_setup <0.000s>
failed: two
lines golden_setup
ignored golden_deliver
ignored: needs a network golden_stop_all
failed (time limit exceeded) golden_setup <1.000s>
)");
}

TEST_F(LogFileTest, TheReportLogsAFlakyTestAsFlakyAndNoTry) {
  const fs::path path = folder_ / "run.log";
  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value()) << detailed(log.error());
  LogFileReport report(std::move(*log));
  const TestEntry entry = test_support::named_entry("golden_deliver");
  const TestTry failed{1, 2, TestOutcome::failed(), milliseconds(5), "out"};
  ASSERT_TRUE(report.run_start(1, std::nullopt));
  ASSERT_TRUE(report.test_start(entry));
  ASSERT_TRUE(report.test_retry(entry, failed));
  ASSERT_TRUE(report.test_flaky(entry, FlakyResult{2, 2, milliseconds(42), "", {failed}}, {}));
  ASSERT_TRUE(report.test_flaky(entry, FlakyResult{2, 3, std::nullopt, "", {failed}}, {}));
  ASSERT_TRUE(report.slowest_tests({SlowTest{entry, milliseconds(47)}}));
  ASSERT_TRUE(report.run_finish({}, milliseconds(50)));
  EXPECT_EQ(content(path), "flaky golden_deliver <0.042s>\nflaky golden_deliver\n");
}

TEST_F(LogFileTest, LinesReachTheFileAtOnce) {
  const fs::path path = folder_ / "run.log";
  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value());
  ASSERT_TRUE(log->log_result(test_support::named_entry("golden_setup"), TestOutcome::passed(),
                              std::nullopt));
  // The log is still open: nothing may wait in a buffer.
  EXPECT_EQ(content(path), "ok golden_setup\n");
  // Unlike log_result, write adds nothing to its text, so the caller supplies the line break.
  ASSERT_TRUE(log->write("test golden_deliver\n"));
  EXPECT_EQ(content(path), "ok golden_setup\ntest golden_deliver\n");
}

TEST_F(LogFileTest, CreatingEmptiesAnExistingFile) {
  const fs::path path = folder_ / "run.log";
  // The temporary stream closes at the end of this statement, so the old content is in the file
  // before the log is created.
  std::ofstream(path) << "an earlier run\nwith lines\n";
  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value());
  // The file is already empty after creation, before any result is logged. The later check shows
  // that the new line starts the file and is not appended to old text.
  EXPECT_EQ(content(path), "");
  ASSERT_TRUE(log->log_result(test_support::named_entry("golden_setup"), TestOutcome::failed(),
                              std::nullopt));
  EXPECT_EQ(content(path), "failed golden_setup\n");
}

TEST_F(LogFileTest, AFileThatCannotBeCreatedIsAnErrorNamingThePath) {
  // Creating a log does not create missing parent folders. The error carries the full path, so a
  // message can name the file.
  const fs::path path = folder_ / "missing" / "run.log";
  const auto log = LogFile::create(path);
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(log.error().path, platform::path_text(path));
  EXPECT_NE(log.error().code.value(), 0);
}

TEST_F(LogFileTest, AFailedWriteIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "no limit that refuses a file's bytes";
#else
  // A regular file that takes no byte: the process may write none (its signal for that ignored,
  // so that the write fails instead), until the limit is restored.
  const fs::path path = folder_ / "results.log";
  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value());
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit none = previous;
  none.rlim_cur = 0;
  const auto previous_action = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const auto written = log->log_result(test_support::named_entry("golden_setup"),
                                       TestOutcome::passed(), std::nullopt);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_action);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().path, platform::path_text(path));
  EXPECT_EQ(written.error().code.value(), EFBIG);
#endif
}

TEST_F(LogFileTest, AnythingButARegularFileIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "the POSIX system's device";
#else
  // A device that would take the lines is not the program's to write into.
  const auto log = LogFile::create("/dev/full");
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(detailed(log.error()),
            "at path \"/dev/full\": it is a character device, not a regular "
            "file (os error " +
                std::to_string(EINVAL) + ", kind invalid input)");
#endif
}

TEST_F(LogFileTest, AFolderInPlaceOfTheFileIsAnError) {
  // The path exists but is a directory, which cannot be opened for writing, so existence alone is
  // not enough.
  EXPECT_FALSE(LogFile::create(folder_).has_value());
}

}  // namespace
}  // namespace gz
