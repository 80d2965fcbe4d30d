// The seeded shuffle of a run's tests, keyed on the names of the tests being shuffled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gz {

/// SipHash-1-3 of the count of `names`, then for each name the number 2, its bytes and the byte
/// 0xFF and the number 0 (numbers as 8 bytes, least significant first).
std::uint64_t names_hash(std::span<const std::string_view> names);

/// The shuffled order of `names` for `seed`: position i of the result holds the index in `names`
/// of the test that runs i-th. The same seed and names always give the same order.
std::vector<std::size_t> shuffled_order(std::span<const std::string_view> names,
                                        std::uint64_t seed);

}  // namespace gz
