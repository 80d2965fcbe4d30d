// Choosing the tests of a run from the table by filters, skips and the ignored mode.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "runner/options/run_options.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// Whether `name` matches `filter`: equal with `exact`, else containing it (bytes, case counts).
bool name_matches(std::string_view name, std::string_view filter, bool exact);

/// The entries of `table` that the run keeps, in table order, with their ignore flags as the
/// ignored mode leaves them.
std::vector<TestEntry> filter_tests(const RunOptions& options, std::span<const TestEntry> table);

/// The tests of a run or a listing: those that the filters keep, then their part under each of
/// the partitions.
struct Selection {
  std::vector<TestEntry> tests;
  /// How many the filters kept, in every part together.
  std::size_t selected = 0;
};

/// filter_tests, then partition_tests for each of the options' partitions in turn.
Selection select_tests(const RunOptions& options, std::span<const TestEntry> table);

}  // namespace gz
