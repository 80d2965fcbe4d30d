// Partitions of the selected tests: their text form, and the parts that together hold each test
// exactly once.
#include "runner/execution/partition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runner/options/partition.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

// Entries named name_000, name_001, ... in table order; the names live as long as the test.
class PartitionTest : public ::testing::Test {
 protected:
  std::vector<TestEntry> entries(std::size_t count) {
    std::vector<TestEntry> made;
    for (std::size_t i = names_.size(); i < count; ++i) {
      std::string name = std::to_string(i);
      names_.push_back("name_" + std::string(3 - name.size(), '0') + name);
    }
    for (std::size_t i = 0; i < count; ++i) made.push_back(test_support::named_entry(names_[i]));
    return made;
  }

  static std::vector<std::string> names(const std::vector<TestEntry>& tests) {
    std::vector<std::string> result;
    for (const TestEntry& entry : tests) result.emplace_back(entry.name);
    return result;
  }

 private:
  std::deque<std::string> names_;  // stays in place as it grows: the entries view the names
};

TEST(PartitionText, ReadsBothKindsAndGivesTheSameTextBack) {
  for (const std::string text : {"slice:1/3", "slice:3/3", "hash:1/1", "hash:12/40"}) {
    SCOPED_TRACE(text);
    const auto partition = parse_partition(text);
    ASSERT_TRUE(partition.has_value());
    EXPECT_EQ(partition_text(*partition), text);
  }
  EXPECT_EQ(parse_partition("hash:2/5"), (Partition{PartitionKind::Hash, 1, 5}));
}

TEST_F(PartitionTest, SlicesTakeEveryNthTestByTableOrderFromTheirOwnPosition) {
  const auto selected = entries(7);
  EXPECT_EQ(names(partition_tests(selected, {PartitionKind::Slice, 0, 3})),
            (std::vector<std::string>{"name_000", "name_003", "name_006"}));
  EXPECT_EQ(names(partition_tests(selected, {PartitionKind::Slice, 1, 3})),
            (std::vector<std::string>{"name_001", "name_004"}));
  EXPECT_EQ(names(partition_tests(selected, {PartitionKind::Slice, 2, 3})),
            (std::vector<std::string>{"name_002", "name_005"}));
  EXPECT_EQ(names(partition_tests(selected, {PartitionKind::Slice, 0, 1})), names(selected));
  // More parts than tests: the parts past the last test are empty.
  EXPECT_TRUE(partition_tests(entries(2), {PartitionKind::Slice, 2, 3}).empty());
}

TEST_F(PartitionTest, ThePartsOfOneCountHoldEveryTestExactlyOnceInTableOrder) {
  for (const PartitionKind kind : {PartitionKind::Slice, PartitionKind::Hash}) {
    for (std::size_t count = 1; count <= 7; ++count) {
      SCOPED_TRACE(partition_text({kind, 0, count}));
      const auto selected = entries(50);
      std::map<std::string, int> seen;
      std::size_t non_empty = 0;
      for (std::size_t index = 0; index < count; ++index) {
        const auto part = names(partition_tests(selected, {kind, index, count}));
        EXPECT_TRUE(std::is_sorted(part.begin(), part.end()));
        if (!part.empty()) ++non_empty;
        for (const auto& name : part) ++seen[name];
      }
      EXPECT_EQ(seen.size(), selected.size());
      for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
      // Fifty names spread over every part of so few.
      EXPECT_EQ(non_empty, count);
    }
  }
}

TEST_F(PartitionTest, AHashPartDependsOnTheNameAloneWhateverTestsAreAddedOrFilteredOut) {
  const auto all = entries(40);
  for (std::size_t index = 0; index < 3; ++index) {
    const Partition partition{PartitionKind::Hash, index, 3};
    const auto whole = names(partition_tests(all, partition));
    // Every other test gone (a filter, or the tests not added yet): the rest keep their parts.
    std::vector<TestEntry> half;
    for (std::size_t i = 0; i < all.size(); i += 2) half.push_back(all[i]);
    std::vector<std::string> expected;
    for (const auto& name : whole) {
      if ((name.back() - '0') % 2 == 0) expected.push_back(name);
    }
    EXPECT_EQ(names(partition_tests(half, partition)), expected);
  }
}

}  // namespace
}  // namespace gz
