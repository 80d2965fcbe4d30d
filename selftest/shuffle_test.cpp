// Tests of SipHash and of the seeded shuffle of a run's tests.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "runner/execution/shuffle.hpp"
#include "runner/execution/siphash.hpp"
#include "selftest/support/shipped_cases.hpp"

namespace gz {
namespace {

// The shipped cases: the pinned hashes and orders below are theirs.
const std::vector<std::string_view> kGoldenNames(std::begin(selftest::kShippedCases),
                                                 std::end(selftest::kShippedCases));

// Returns the bytes 00, 01, 02 and so on, the message form of the reference vectors: a count of 15
// gives 00 to 0e, a count of 0 an empty string. The values would start over after 256 bytes.
std::string counting_bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(SipHash, MatchesTheReferenceVectorsOfSipHash24) {
  // The authors' key 00..0f; messages 00.. of the given lengths.
  constexpr std::uint64_t kKey0 = 0x0706050403020100ULL;
  // The halves of the 16-byte key are read as little-endian words: bytes 08 to 0f give
  // 0x0f0e0d0c0b0a0908.
  constexpr std::uint64_t kKey1 = 0x0f0e0d0c0b0a0908ULL;
  // The last two arguments are the rounds per message word and the final rounds, 2 and 4 for
  // SipHash-2-4. The lengths 0 and 15 cover a message without any whole word and one with a full
  // 8-byte word and a tail of 7 bytes.
  EXPECT_EQ(sip_hash(counting_bytes(0), kKey0, kKey1, 2, 4), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(sip_hash(counting_bytes(15), kKey0, kKey1, 2, 4), 0xa129ca6149be45e5ULL);
}

// Pins the hash of the shipped names. If this value moves while the names stay the same, a seed
// noted from an earlier run may no longer give the order it gave then.
TEST(Shuffle, NamesHashOfTheGoldenTests) {
  EXPECT_EQ(names_hash(kGoldenNames), 0x185b113ddc0652f1ULL);
}

// Turns indexes into names, so that a failed comparison prints names instead of numbers. The order
// must come from kGoldenNames, as the indexes are used without a range check.
std::vector<std::string_view> names_in_order(const std::vector<std::size_t>& order) {
  std::vector<std::string_view> names;
  for (const std::size_t index : order) names.push_back(kGoldenNames[index]);
  return names;
}

TEST(Shuffle, OrdersOfTheGoldenTestsForKnownSeeds) {
  const std::vector<std::string_view> seed_1 = {"golden_setup",
                                                "golden_session_resume_empty",
                                                "golden_stop_all",
                                                "golden_list_empty",
                                                "golden_deliver",
                                                "golden_cleanup_session_empty",
                                                "golden_unknown_cmd",
                                                "golden_stop_nonexistent",
                                                "golden_deliver_no_target"};
  const std::vector<std::string_view> seed_42 = {"golden_deliver",
                                                 "golden_setup",
                                                 "golden_deliver_no_target",
                                                 "golden_unknown_cmd",
                                                 "golden_session_resume_empty",
                                                 "golden_stop_all",
                                                 "golden_cleanup_session_empty",
                                                 "golden_stop_nonexistent",
                                                 "golden_list_empty"};
  // The exact orders matter, not only that they differ: a seed is of use for repeating a run only
  // if the same names and seed give the same order in every build.
  EXPECT_EQ(names_in_order(shuffled_order(kGoldenNames, 1)), seed_1);
  EXPECT_EQ(names_in_order(shuffled_order(kGoldenNames, 42)), seed_42);
}

TEST(Shuffle, SameSeedSameOrderAndEveryTestOnce) {
  // The smallest and the largest 64-bit seed stand beside an ordinary one, to cover the ends of
  // the range.
  for (const std::uint64_t seed : {0ULL, 7ULL, ~0ULL}) {
    SCOPED_TRACE(seed);
    const auto order = shuffled_order(kGoldenNames, seed);
    EXPECT_EQ(order, shuffled_order(kGoldenNames, seed));
    std::vector<bool> seen(kGoldenNames.size(), false);
    for (const std::size_t index : order) {
      // Must come before the look into seen and must end the test, since an index out of range
      // would read beyond the vector. The check after it catches an index that comes twice.
      ASSERT_LT(index, seen.size());
      EXPECT_FALSE(seen[index]);
      seen[index] = true;
    }
  }
}

TEST(Shuffle, DependsOnTheKeptNames) {
  // A filter that drops one test changes the hash, so the order under a seed belongs to the set of
  // tests kept and not to the seed alone.
  const std::vector<std::string_view> fewer(kGoldenNames.begin(), kGoldenNames.end() - 1);
  EXPECT_NE(names_hash(fewer), names_hash(kGoldenNames));
  EXPECT_TRUE(shuffled_order({}, 1).empty());
  // The braces make a vector with the single element 0; parentheses would make an empty one.
  EXPECT_EQ(shuffled_order(std::vector<std::string_view>{"only"}, 1), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace gz
