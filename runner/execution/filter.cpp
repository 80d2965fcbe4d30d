// Filters, skips, expected-failure exclusion and the ignored mode, in that order; then the
// partitions.
#include "runner/execution/filter.hpp"

#include <algorithm>
#include <utility>

#include "runner/execution/partition.hpp"

namespace gz {
namespace {

// Narrows the test table to the entries that a run or a listing works with. select_tests has
// filter_tests copy the entries that pass its checks, then hands that list through the partitions
// one after another. Name checks go through matches_any, where one hit is enough and an empty list
// matches nothing.
bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
  return std::any_of(filters.begin(), filters.end(),
                     [&](const std::string& filter) { return name_matches(name, filter, exact); });
}

}  // namespace

bool name_matches(std::string_view name, std::string_view filter, bool exact) {
  return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

std::vector<TestEntry> filter_tests(const RunOptions& options, std::span<const TestEntry> table) {
  std::vector<TestEntry> kept;
  for (const TestEntry& entry : table) {
    // No filters means every name passes; without the emptiness check such a run would keep
    // nothing.
    if (!options.filters.empty() && !matches_any(entry.name, options.filters, options.exact)) {
      continue;
    }
    if (matches_any(entry.name, options.skip, options.exact)) continue;
    if (options.exclude_should_panic &&
        entry.should_panic.kind != PanicExpectation::Kind::NotExpected) {
      continue;
    }
    if (options.ignored_mode == IgnoredMode::Only && !entry.ignored) continue;
    TestEntry kept_entry = entry;
    // Clears the flag on the copy, since the table is read-only.
    if (options.ignored_mode != IgnoredMode::Normal) kept_entry.ignored = false;
    kept.push_back(kept_entry);
  }
  return kept;
}

Selection select_tests(const RunOptions& options, std::span<const TestEntry> table) {
  Selection selection;
  selection.tests = filter_tests(options, table);
  // Counted before the partitions shrink the list: with 10 tests kept, slice index 1 of count 3
  // leaves positions 1, 4 and 7, while this stays 10.
  selection.selected = selection.tests.size();
  for (const Partition& partition : options.partitions) {
    selection.tests = partition_tests(std::move(selection.tests), partition);
  }
  return selection;
}

}  // namespace gz
