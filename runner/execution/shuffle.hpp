// The run's order: the seed of a shuffled run, and the seeded shuffle of its tests, keyed on the
// names of the tests being shuffled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runner/execution/kept_test.hpp"
#include "runner/options/run_options.hpp"

namespace gz {

/// SipHash-1-3 of the count of `names`, then for each name the number 2, its bytes and the byte
/// 0xFF and the number 0 (numbers as 8 bytes, least significant first).
std::uint64_t names_hash(std::span<const std::string_view> names);

/// The shuffled order of `names` for `seed`: position i of the result holds the index in `names`
/// of the test that runs i-th. The same seed and names always give the same order.
std::vector<std::size_t> shuffled_order(std::span<const std::string_view> names,
                                        std::uint64_t seed);

/// The seed of a shuffled run: the given seed, else with shuffling on the wall clock's
/// nanoseconds since 1970 (the program ends when the clock is before 1970); none without either.
std::optional<std::uint64_t> run_seed(const RunOptions& options);

/// `tests` in the shuffled order of their names for `seed`.
std::vector<KeptTest> shuffled(std::vector<KeptTest> tests, std::uint64_t seed);

}  // namespace gz
