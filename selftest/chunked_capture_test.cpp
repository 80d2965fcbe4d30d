// Tests of platform::ChunkedCapture, the store of a child's output stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/chunked_capture.hpp"

namespace gz::platform {
namespace {

constexpr std::size_t kChunk = ChunkedCapture::kChunkBytes;

// Byte i of a stream is i mod 251, so that a byte out of place shows.
std::string pattern(std::size_t size) {
  std::string period(251, '\0');
  for (std::size_t i = 0; i < period.size(); ++i) period[i] = static_cast<char>(i);
  std::string bytes;
  bytes.reserve(size + period.size());
  while (bytes.size() < size) bytes += period;
  bytes.resize(size);
  return bytes;
}

// Fills the capture as a reader does: into its space, pieces of at most `piece` bytes.
std::string read_through(const std::string& source, std::size_t piece) {
  const std::size_t size = source.size();
  ChunkedCapture capture;
  for (std::size_t at = 0; at < size;) {
    const auto space = capture.space();
    EXPECT_FALSE(space.empty());
    const std::size_t n = std::min({piece, space.size(), size - at});
    std::copy_n(source.data() + at, n, space.data());
    capture.keep(n);
    at += n;
  }
  EXPECT_EQ(capture.size(), size);
  EXPECT_FALSE(capture.incomplete());
  return capture.take();
}

TEST(ChunkedCaptureTest, KeepsEveryByteInOrderAroundTheChunkSize) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 12345}) {
    const std::string source = pattern(size);
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{65536}, 3 * kChunk}) {
      SCOPED_TRACE(std::to_string(size) + " in pieces of " + std::to_string(piece));
      EXPECT_TRUE(read_through(source, piece) == source);
    }
  }
}

TEST(ChunkedCaptureTest, AppendedBytesJoinTheReadOnes) {
  ChunkedCapture capture;
  const std::string first = pattern(kChunk - 10);
  capture.append(first);
  capture.append("0123456789abcdef");
  const auto space = capture.space();
  ASSERT_GE(space.size(), 3U);
  std::copy_n("xyz", 3, space.data());
  capture.keep(3);
  EXPECT_TRUE(capture.take() == first + "0123456789abcdef" + "xyz");
  EXPECT_EQ(capture.size(), 0U);
  EXPECT_EQ(capture.take(), "");
}

}  // namespace
}  // namespace gz::platform
