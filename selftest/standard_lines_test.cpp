// Standard output and error as lines: when both reach one file, a message written to standard
// error during a run while a line of standard output is unfinished lands after that line, never
// inside it; outside a run both are written at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/standard_stream.hpp"
#include "runner/entry/run_flow.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/fatal.hpp"
#include "selftest/support/test_entries.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#endif

namespace gz::platform {
namespace {

#ifndef _WIN32
// Descriptors 1 and 2 both append to one file for the life of the object; the old ones come back
// at its end. Nothing of the test framework may be written meanwhile: checks come after.
class SharedStandardFile {
 public:
  SharedStandardFile()
      : path_(std::filesystem::temp_directory_path() /
              ("standard_lines." + std::to_string(::getpid()))) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~SharedStandardFile() { restore(); }
  SharedStandardFile(const SharedStandardFile&) = delete;
  SharedStandardFile& operator=(const SharedStandardFile&) = delete;

  // Gives the descriptors back and answers what the file holds.
  std::string finish() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path_);
    return text;
  }

 private:
  void restore() {
    if (saved_out_ < 0) return;
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
  }
  std::filesystem::path path_;
  int saved_out_ = -1;
  int saved_err_ = -1;
};
#endif

TEST(StandardLines, AMessageWaitsForTheLineOfStandardOutputToEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "the standard handles are shared with the test framework's console here";
#else
  SharedStandardFile file;
  const KeptLines kept;
  (void)write_standard(StandardStream::Output, "test golden_setup ... ");
  (void)write_standard(StandardStream::Error, "could not remove home folder /tmp/.tmpA\n");
  (void)write_standard(StandardStream::Output, "FAILED");
  (void)write_standard(StandardStream::Error, "second\n");
  (void)write_standard(StandardStream::Output, "\n");
  (void)write_standard(StandardStream::Error, "after the line\n");
  (void)write_standard(StandardStream::Output, "test golden_list_empty ... ");
  (void)write_standard(StandardStream::Error, "kept until released\n");
  release_standard_error();
  (void)write_standard(StandardStream::Output, "ok\n");
  EXPECT_EQ(file.finish(),
            "test golden_setup ... FAILED\n"
            "could not remove home folder /tmp/.tmpA\n"
            "second\n"
            "after the line\n"
            "test golden_list_empty ... kept until released\n"
            "ok\n");
#endif
}

// Report lines written in pieces on one thread and whole messages on others: every line of the
// file is one of them, whole.
TEST(StandardLines, LinesFromManyThreadsNeverInterleave) {
#ifdef _WIN32
  GTEST_SKIP() << "the standard handles are shared with the test framework's console here";
#else
  constexpr int kLines = 300;
  SharedStandardFile file;
  const KeptLines kept;
  std::vector<std::thread> messengers;
  for (int t = 0; t < 3; ++t) {
    messengers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        (void)write_standard(StandardStream::Error, "message " + std::to_string(t) + "\n");
      }
    });
  }
  for (int i = 0; i < kLines; ++i) {
    (void)write_standard(StandardStream::Output, "test golden_");
    (void)write_standard(StandardStream::Output, "setup ... ");
    (void)write_standard(StandardStream::Output, "ok");
    (void)write_standard(StandardStream::Output, "\n");
  }
  for (std::thread& messenger : messengers) messenger.join();
  release_standard_error();
  const std::string text = file.finish();
  std::size_t reports = 0;
  std::size_t messages = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "an unfinished last line";
    const std::string line = text.substr(at, end - at);
    if (line == "test golden_setup ... ok") {
      ++reports;
    } else {
      ASSERT_TRUE(line == "message 0" || line == "message 1" || line == "message 2") << line;
      ++messages;
    }
    at = end + 1;
  }
  EXPECT_EQ(reports, std::size_t{kLines});
  EXPECT_EQ(messages, std::size_t{3 * kLines});
#endif
}

// Nothing is kept outside a run, and a run's unfinished line keeps back nothing after its end.
TEST(StandardLines, OnlyARunKeepsMessagesBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the standard handles are shared with the test framework's console here";
#else
  SharedStandardFile file;
  (void)write_standard(StandardStream::Output, "before ... ");
  (void)write_standard(StandardStream::Error, "at once\n");
  (void)write_standard(StandardStream::Output, "\n");
  {
    const KeptLines kept;
    (void)write_standard(StandardStream::Output, "test golden_setup ... ");
    (void)write_standard(StandardStream::Error, "kept to the end\n");
    {
      const KeptLines nested;  // a second keeper's end is not the end of keeping
    }
    (void)write_standard(StandardStream::Error, "still kept\n");
  }
  (void)write_standard(StandardStream::Output, "after ... ");
  (void)write_standard(StandardStream::Error, "at once again\n");
  (void)write_standard(StandardStream::Output, "\n");
  {
    const KeptLines next_run;  // the line the first run left open is not its line
    (void)write_standard(StandardStream::Error, "at once in the next run\n");
    (void)write_standard(StandardStream::Output, "test golden_list_empty ... ok\n");
  }
  EXPECT_EQ(file.finish(),
            "before ... at once\n"
            "\n"
            "test golden_setup ... kept to the end\n"
            "still kept\n"
            "after ... at once again\n"
            "\n"
            "at once in the next run\n"
            "test golden_list_empty ... ok\n");
#endif
}

#ifndef _WIN32
void writes_its_own_message(const void* /*context*/) {
  (void)write_standard(StandardStream::Error, "could not remove home folder /tmp/.tmpA\n");
}
void fails_after_a_message(const void* /*context*/) {
  (void)write_standard(StandardStream::Error, "stopped 1 process\n");
  fail("failed here");
}

TestEntry entry(std::string_view name, void (*function)(const void*)) {
  return test_support::function_entry(name, function, "selftest/standard_lines_test.cpp", 1);
}
#endif

// A sequential run leaves each test's line open while the test runs: what the test writes to
// standard error itself comes after the line, and the run ends with nothing kept back.
TEST(StandardLines, ARunWritesEachReportLineWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "the standard handles are shared with the test framework's console here";
#else
  const std::vector<TestEntry> table = {entry("a_writes", writes_its_own_message),
                                        entry("b_fails", fails_after_a_message)};
  RunOptions options;
  options.test_threads = 1;
  SharedStandardFile file;
  const int status = run_with_options(options, table);
  (void)write_standard(StandardStream::Output, "after the run ... ");
  (void)write_standard(StandardStream::Error, "at once\n");
  const std::string text = file.finish();
  EXPECT_EQ(status, 101);
  EXPECT_TRUE(
      text.starts_with("\nrunning 2 tests\n"
                       "test a_writes ... ok\n"
                       "could not remove home folder /tmp/.tmpA\n"
                       "test b_fails ... FAILED\n"
                       "stopped 1 process\n"))
      << text;
  EXPECT_TRUE(text.ends_with("after the run ... at once\n")) << text;
#endif
}

// The runner's own fatal end writes its report even while a report line is unfinished.
TEST(StandardLinesDeathTest, AFatalEndWritesWhatWaits) {
  EXPECT_EXIT(
      {
        install_capture_streams();  // as the entry does: the report goes through write_standard
        const KeptLines kept;
        (void)write_standard(StandardStream::Output, "test golden_setup ... ");
        fatal("failed to spawn thread to run test: no more");
      },
      ::testing::ExitedWithCode(101), "failed to spawn thread to run test: no more");
}

}  // namespace
}  // namespace gz::platform
