// A unified diff of two texts, line by line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gz {

/// The unified diff of `expected` against `actual`: the header lines `--- EXPECTED_NAME` and
/// `+++ ACTUAL_NAME`, then hunks (`@@ -start,count +start,count @@`, a count of one left out) of
/// lines that are the same (` `), only expected (`-`) or only actual (`+`), with `context` same
/// lines around each change. A line ends after its line feed; a last line without one is followed
/// by `\ No newline at end of file`. Every line is shown through visible_text. Empty when the texts
/// are equal. Lines are compared by their hashes first. Lines that differ in a stretch too long to
/// compare pairwise show as all removed, then all added. The hunks number the lines from
/// `expected_first` and `actual_first`, for texts that are a part of a longer one. With
/// `lines_shown`, the lines are already as a reader is to see them, and are not shown again.
std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_name, std::string_view actual_name,
                         std::size_t context = 3, std::size_t expected_first = 1,
                         std::size_t actual_first = 1, bool lines_shown = false);

}  // namespace gz
