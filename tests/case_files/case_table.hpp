// The case files of the suite as tests: read once at start, merged into the table by name.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "runner/vocabulary/test_entry.hpp"
#include "tests/case_files/case_file.hpp"

namespace gz::golden::case_files {

inline constexpr const char* kCasesVariable = "GOLDEN_CASES";
inline constexpr const char* kActualDirVariable = "GOLDEN_ACTUAL_DIR";

/// One case file read at start.
struct LoadedCase {
  std::string test_name;       // golden_NAME
  std::string source_file;     // as reports and the listing name it (see case_source_name)
  std::filesystem::path path;  // where it is read and blessed
  CaseFile file;
  /// The file's bytes as they were read: blessing replaces the file only while it holds them.
  std::string text;
};

/// The folder of case files: GOLDEN_CASES when it is set, else "cases" in the golden folder.
std::filesystem::path cases_folder();

/// How a case file is named in reports: relative to the suite root with forward slashes when it
/// lies under it, else its whole path with forward slashes.
std::string case_source_name(const std::filesystem::path& path);

/// Whether `folder` is the folder of the case files (cases_folder), however it is spelled: what
/// GOLDEN_ACTUAL_DIR names must not be, as its files would replace the case files.
bool is_cases_folder(const std::filesystem::path& folder);

/// The most errors a start shows; a last line counts the rest.
inline constexpr std::size_t kMostCaseErrors = 100;

/// Reads every NAME.case of the folder (none when the default folder does not exist) and gives
/// `table` with a test golden_NAME for each, merged in ascending byte order of names; or every
/// error of every file, each as "FILE:LINE: what" (or the variable's message), at most
/// kMostCaseErrors and a line that counts the rest. Call once, before the run: the
/// entries view the cases, which live until the program ends. A GOLDEN_ACTUAL_DIR that is the
/// folder of the case files is refused.
Result<std::vector<TestEntry>, std::vector<std::string>> load_golden_tests(
    std::span<const TestEntry> table);

/// The same for the case files of `folder` alone, with `taken` the names already in use; the
/// cases are kept for the program's life. For the project's tests.
Result<std::vector<TestEntry>, std::vector<std::string>> load_cases_from(
    const std::filesystem::path& folder, std::span<const TestEntry> taken,
    bool folder_may_be_missing);

/// The case that `entry` runs; none when it is not a case file's test.
const LoadedCase* case_of(const TestEntry& entry);

}  // namespace gz::golden::case_files
