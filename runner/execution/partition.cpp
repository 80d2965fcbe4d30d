// One partition of the selected tests: by position or by a hash of the name.
#include "runner/execution/partition.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "runner/execution/siphash.hpp"

namespace gz {

std::vector<TestEntry> partition_tests(std::vector<TestEntry> selected,
                                       const Partition& partition) {
  std::vector<TestEntry> kept;
  for (std::size_t position = 0; position < selected.size(); ++position) {
    TestEntry& entry = selected[position];
    const std::uint64_t key = partition.kind == PartitionKind::Slice
                                  ? static_cast<std::uint64_t>(position)
                                  : sip_hash_1_3(entry.name);
    if (key % partition.count == partition.index) kept.push_back(std::move(entry));
  }
  return kept;
}

}  // namespace gz
