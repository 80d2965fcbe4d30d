// A Fisher-Yates shuffle driven by SipHash-1-3 over the seed and the names hash.
#include "runner/execution/shuffle.hpp"

#include <numeric>
#include <string>
#include <utility>

#include "runner/execution/siphash.hpp"

namespace gz {

// Hashes the name list once, then lets a chain of hashes drive the swaps: shuffled_order starts
// from the seed, and each step hashes the previous state together with names_hash to get the next.
// The order thus depends on the seed and on the names in their given sequence.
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
    // i < n keeps the divisor at least 1, and j falls in [i, n - 1], so positions already settled
    // stay put.
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    std::swap(order[i], order[j]);
  }
  return order;
}

}  // namespace gz
