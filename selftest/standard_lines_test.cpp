// Standard output and error as lines: when both reach one file, a message written to standard
// error while a line of standard output is unfinished lands after that line, never inside it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/standard_stream.hpp"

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

}  // namespace
}  // namespace gz::platform
