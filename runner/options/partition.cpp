// The text form of a partition.
#include "runner/options/partition.hpp"

#include <cstdint>
#include <limits>

#include "common/decimal_number.hpp"

namespace gz {
namespace {

// A number of decimal digits alone: the "+" that parse_decimal takes is no part of this form.
std::optional<std::uint64_t> plain_number(std::string_view text) {
  // The first character must be a digit, so `slice:+1/2` is refused here; the empty test comes
  // first because front() needs a character.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // The limit is the largest size_t because parse_partition casts the result to that type.
  const auto number = parse_decimal(text, std::numeric_limits<std::size_t>::max());
  if (!number) return std::nullopt;
  return *number;
}

}  // namespace

std::optional<Partition> parse_partition(std::string_view text) {
  Partition partition;
  if (text.starts_with("slice:")) {
    partition.kind = PartitionKind::Slice;
    text.remove_prefix(6);
  } else if (text.starts_with("hash:")) {
    partition.kind = PartitionKind::Hash;
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto part = plain_number(text.substr(0, slash));
  const auto count = plain_number(text.substr(slash + 1));
  // Part 0 has to be refused before the subtraction below, which would wrap. With 1 <= part <=
  // count, count is at least 1 and the index stays below it: `slice:2/3` gives index 1, count 3.
  if (!part || !count || *part == 0 || *part > *count) return std::nullopt;
  partition.index = static_cast<std::size_t>(*part - 1);
  partition.count = static_cast<std::size_t>(*count);
  return partition;
}

std::string partition_text(const Partition& partition) {
  // The index counts from 0 and the text from 1, so index 1 of 3 is written as 2/3.
  return std::string(partition.kind == PartitionKind::Slice ? "slice:" : "hash:") +
         std::to_string(partition.index + 1) + "/" + std::to_string(partition.count);
}

}  // namespace gz
