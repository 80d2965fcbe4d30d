// The run's order: its seed, and a Fisher-Yates shuffle driven by SipHash-1-3 over the seed and
// the names hash.
#include "runner/execution/shuffle.hpp"

#include <numeric>
#include <string>
#include <utility>

#include <chrono>

#include "runner/execution/fatal.hpp"
#include "runner/execution/siphash.hpp"

namespace gz {

// Turns a seed and a list of test names into a repeatable running order. shuffled gathers the
// names and hands them to shuffled_order, which hashes them once through names_hash and mixes that
// hash into every draw, so a renamed or added test can reorder the rest under an unchanged seed.
std::uint64_t names_hash(std::span<const std::string_view> names) {
  std::string bytes;
  append_u64_le(bytes, names.size());
  for (const std::string_view name : names) {
    append_u64_le(bytes, 2);
    bytes += name;
    bytes += '\xff';
    append_u64_le(bytes, 0);
  }
  return sip_hash_1_3(bytes);
}

std::vector<std::size_t> shuffled_order(std::span<const std::string_view> names,
                                        std::uint64_t seed) {
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::uint64_t hash = names_hash(names);
  std::uint64_t state = seed;
  const std::size_t n = order.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string bytes;
    append_u64_le(bytes, state);
    append_u64_le(bytes, hash);
    state = sip_hash_1_3(bytes);
    // Picks from the unsettled tail only, and i itself may be drawn: with n = 5, i = 2 and state
    // 10, j is 2 + 10 % 3 = 3.
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    std::swap(order[i], order[j]);
  }
  return order;
}

std::optional<std::uint64_t> run_seed(const RunOptions& options) {
  // Tests for presence, not value, so an explicit seed of 0 counts.
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  if (since_epoch.count() < 0) {
    fatal("Failed to get system time: the system clock is set before 1970-01-01");
  }
  return static_cast<std::uint64_t>(since_epoch.count());
}

std::vector<KeptTest> shuffled(std::vector<KeptTest> tests, std::uint64_t seed) {
  std::vector<std::string_view> names;
  names.reserve(tests.size());
  for (const KeptTest& test : tests) names.push_back(test.entry.name);
  std::vector<KeptTest> order;
  order.reserve(tests.size());
  // The indices form a permutation, so each test is copied exactly once, even when names repeat.
  for (const std::size_t index : shuffled_order(names, seed)) order.push_back(tests[index]);
  return order;
}

}  // namespace gz
