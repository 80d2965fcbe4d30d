// Partition: one of N parts of a run's selected tests, for runs split across machines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gz {

enum class PartitionKind {
  /// Every N-th test by name order: the parts are even, but a test added moves those after it.
  Slice,
  /// By a hash of the name alone: a test keeps its part whatever tests are added or removed.
  Hash,
};

/// Part `index` (from 0) of `count` parts; index is below count.
struct Partition {
  PartitionKind kind = PartitionKind::Slice;
  std::size_t index = 0;
  std::size_t count = 1;
  friend bool operator==(const Partition&, const Partition&) = default;
};

/// The partition that `text` names, `slice:K/N` or `hash:K/N` with 1 <= K <= N (decimal, no sign
/// or space); none for any other text.
std::optional<Partition> parse_partition(std::string_view text);

/// The text form that parse_partition reads: `slice:2/3`.
std::string partition_text(const Partition& partition);

}  // namespace gz
