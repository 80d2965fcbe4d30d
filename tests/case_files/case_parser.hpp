// Reading a case file's structure: its settings, its steps, the blocks of each step, and every
// error with its line. The lines themselves are read by case_syntax.hpp.
#pragma once

#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "tests/case_files/case_file.hpp"

namespace gz::golden::case_files {

/// Reads a case file's text: the case, or every error in it in the order of its lines.
Result<CaseFile, std::vector<CaseError>> read_case_file(std::string_view text);
/// The same, with the first error alone.
Result<CaseFile, CaseError> parse_case_file(std::string_view text);

}  // namespace gz::golden::case_files
