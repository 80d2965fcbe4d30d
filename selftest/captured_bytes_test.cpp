// Tests of platform::CapturedBytes, the store of a child's output stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/capture_region.hpp"
#include "platform/captured_bytes.hpp"

namespace gz::platform {
namespace {

// The first region, at least doubled by each growth.
constexpr std::size_t kFirst = std::size_t{64} << 10U;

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

// Fills a capture as a reader does: into its space, pieces of at most `piece` bytes.
CapturedBytes read_through(const std::string& source, std::size_t piece) {
  CapturedBytes capture;
  for (std::size_t at = 0; at < source.size();) {
    const auto space = capture.space();
    EXPECT_FALSE(space.empty());
    if (space.empty()) break;
    const std::size_t n = std::min({piece, space.size(), source.size() - at});
    std::copy_n(source.data() + at, n, space.data());
    capture.keep(n);
    at += n;
  }
  EXPECT_FALSE(capture.incomplete());
  return capture;
}

TEST(CapturedBytesTest, KeepsEveryByteInOrderAcrossEachGrowth) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kFirst - 1, kFirst, kFirst + 1,
                                 4 * kFirst + 12345, 160 * kFirst + 1}) {
    const std::string source = pattern(size);
    for (const std::size_t piece : {std::size_t{4093}, std::size_t{65536}, 3 * kFirst}) {
      SCOPED_TRACE(std::to_string(size) + " in pieces of " + std::to_string(piece));
      const CapturedBytes capture = read_through(source, piece);
      EXPECT_EQ(capture.size(), size);
      EXPECT_TRUE(capture.view() == source);
    }
  }
}

TEST(CapturedBytesTest, AppendedBytesJoinTheReadOnes) {
  CapturedBytes capture;
  const std::string first = pattern(kFirst - 10);
  capture.append(first);
  capture.append("0123456789abcdef");
  const auto space = capture.space();
  ASSERT_GE(space.size(), 3U);
  std::copy_n("xyz", 3, space.data());
  capture.keep(3);
  EXPECT_TRUE(capture == first + "0123456789abcdef" + "xyz");
  EXPECT_EQ(CapturedBytes::copy_of("copied\0bytes").view(), "copied");
  EXPECT_EQ(CapturedBytes::copy_of(std::string("a\0b", 3)).view(), std::string_view("a\0b", 3));
  const std::string large = pattern(std::size_t{3} << 20U);  // more than a first region at once
  EXPECT_TRUE(CapturedBytes::copy_of(large) == large);
}

// The bytes stay where they were read: moving the capture hands the region on, and the capture
// it came from is empty and can be filled again.
TEST(CapturedBytesTest, MovingHandsTheRegionOnWithoutCopying) {
  CapturedBytes capture = CapturedBytes::copy_of("kept");
  const char* const where = capture.view().data();
  CapturedBytes moved(std::move(capture));
  EXPECT_EQ(moved.view().data(), where);
  EXPECT_EQ(moved, "kept");
  EXPECT_TRUE(capture.empty());  // NOLINT(bugprone-use-after-move): a moved-from capture is empty
  capture.append("again");
  EXPECT_EQ(capture, "again");
  capture = std::move(moved);
  EXPECT_EQ(capture.view().data(), where);
  EXPECT_EQ(capture, "kept");
  capture.clear();
  EXPECT_TRUE(capture.empty());
  EXPECT_FALSE(capture.incomplete());
}

// Regions given back may serve later captures: each capture alive at a time has a region of its
// own, shows only the bytes it wrote itself, and can grow from a region it was given again. More
// captures than are ever kept for reuse, small and grown, are made and dropped twice over.
TEST(CapturedBytesTest, CapturesAliveTogetherNeverShareARegion) {
  constexpr std::size_t kCaptures = 12;
  const auto size_of = [](std::size_t i, int round) {
    // Small ones (a first region), ones just past it, and one that grows into huge pages.
    if (i == 5) return (std::size_t{3} << 20U) + static_cast<std::size_t>(round);
    return i % 2 == 0 ? 100 + i + static_cast<std::size_t>(round) : kFirst + 1000 * i;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> sources;
    std::vector<CapturedBytes> captures(kCaptures);
    for (std::size_t i = 0; i < kCaptures; ++i) {
      // Each source starts with its own number, so that bytes of another capture show.
      sources.push_back(std::to_string(round) + "/" + std::to_string(i) + ":" +
                        pattern(size_of(i, round)));
      EXPECT_TRUE(captures[i].empty());
    }
    // Written a piece at a time in turns, so that a region given to two captures mixes them.
    for (std::size_t at = 0; at < sources[5].size(); at += 4096) {
      for (std::size_t i = 0; i < kCaptures; ++i) {
        if (at >= sources[i].size()) continue;
        captures[i].append(std::string_view(sources[i]).substr(at, 4096));
      }
    }
    for (std::size_t i = 0; i < kCaptures; ++i) {
      EXPECT_TRUE(captures[i] == sources[i]) << "capture " << i;
    }
  }
}

// A region asked for more than the addresses it reserves at once (4 GiB) moves on to memory of its
// own, from a small first region as from a grown one, and its bytes go with it. Only the bytes and
// the last one are touched, so this costs little memory; a system that refuses the addresses
// skips.
TEST(CaptureRegionTest, OutgrowingTheReservedAddressesKeepsTheBytes) {
  constexpr std::size_t kPastReserved = (std::size_t{4} << 30U) + (std::size_t{1} << 20U);
  for (const std::size_t before : {std::size_t{100}, std::size_t{3} << 20U}) {
    SCOPED_TRACE(std::to_string(before) + " bytes before");
    char* data = nullptr;
    std::size_t capacity = 0;
    ASSERT_TRUE(grow_capture_region(data, capacity, 0, before));
    ASSERT_GE(capacity, before);
    const std::string bytes = pattern(before);
    std::copy(bytes.begin(), bytes.end(), data);
    if (!grow_capture_region(data, capacity, before, kPastReserved)) {
      release_capture_region(data, capacity);
      GTEST_SKIP() << "the system refused " << kPastReserved << " bytes of addresses";
    }
    ASSERT_GE(capacity, kPastReserved);
    EXPECT_TRUE(std::string_view(data, before) == bytes);
    data[capacity - 1] = 'x';  // writable to its end
    release_capture_region(data, capacity);
  }
}

}  // namespace
}  // namespace gz::platform
