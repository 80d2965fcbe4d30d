// Reading the case files at start and making a test of each.
#include "tests/cases/case_table.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/system.hpp"
#include "runner/vocabulary/failure_report.hpp"
#include "tests/cases/case_run.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::golden::cases {
namespace {

// Every case read in this process. A deque: the tests' entries view the cases' texts, which must
// not move when more are read.
std::deque<LoadedCase>& loaded() {
  // Built on the first call and kept until the process ends. Nothing here removes an element, so a
  // pointer or view into a case stays good for the rest of the run.
  static std::deque<LoadedCase> cases;
  return cases;
}
// load_cases_from holds this from before its first file until it returns, so that loaded().back()
// there is the case it has just pushed, even when two loads run at once.
std::mutex g_loading;

bool good_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The argument must be the element stored in loaded(), not a temporary, because the entry keeps
// pointing into its strings.
TestEntry entry_of(const LoadedCase& loaded_case) {
  TestEntry entry;
  entry.name = loaded_case.test_name;
  entry.source_file = loaded_case.source_file;
  // The listing's span: the file's first line, as wide as the test's name.
  entry.start_line = 1;
  entry.start_column = 1;
  entry.end_line = 1;
  // The end column is one past the last character: golden_ab has 9 characters and spans columns 1
  // to 10.
  entry.end_column = 1 + static_cast<std::uint32_t>(loaded_case.test_name.size());
  entry.origin = TestOrigin::Integration;
  if (loaded_case.file.ignore_reason) {
    entry.ignored = true;
    entry.ignore_message = *loaded_case.file.ignore_reason;
  }
  // The entries made here share one function, so the function itself does not say which case runs;
  // current_case finds that out from the running test's source file.
  entry.function = run_current_case;
  return entry;
}

}  // namespace

std::filesystem::path cases_folder() {
  if (const auto folder = platform::env_text(kCasesVariable)) {
    return platform::path_from_text(*folder);
  }
  return golden_dir() / "cases";
}

// Names a case by its path below the suite's root, or by its whole path when it lies elsewhere.
// With the root /s, /s/cases/a.case becomes cases/a.case, while /t/a.case would be ../t/a.case and
// so stays whole. The name is also the key that loaded_case searches by.
std::string case_source_name(const std::filesystem::path& path) {
  const std::filesystem::path root = suite_root().lexically_normal();
  std::filesystem::path whole = path;
  std::error_code ignored;
  if (!whole.is_absolute()) whole = std::filesystem::absolute(whole, ignored);
  whole = whole.lexically_normal();
  const std::filesystem::path relative = whole.lexically_relative(root);
  // The relative path is empty when none can be formed, as between two Windows drives. The first
  // component is compared, not the first characters, so a folder named "..x" still counts as
  // inside.
  if (!relative.empty() && *relative.begin() != "..") return slash_text(relative);
  return slash_text(whole);
}

Result<std::vector<TestEntry>, std::string> load_cases_from(const std::filesystem::path& folder,
                                                            std::span<const TestEntry> taken,
                                                            bool folder_may_be_missing) {
  auto entries = platform::folder_entries(folder);
  if (!entries) {
    // The default folder is missing also when a piece of its path is a file.
    const std::string_view kind = error_kind(entries.error().code);
    if (folder_may_be_missing && (kind == "not found" || kind == "not a directory")) {
      // A missing default folder means no cases: the tests already there come back in the order
      // given, without the sort below.
      return std::vector<TestEntry>(taken.begin(), taken.end());
    }
    return Err{"cannot read the case files in " + platform::path_text(folder) + ": " +
               detailed(entries.error())};
  }
  std::vector<std::string> names;
  for (const platform::FolderEntry& found : *entries) {
    // The length test leaves out a file named just ".case", whose stem would be empty.
    if (found.name.size() > 5 && found.name.ends_with(".case")) names.push_back(found.name);
  }
  // A folder's listing has no promised order. Sorted, the first bad file reported is the same on
  // each run.
  std::sort(names.begin(), names.end());

  const std::lock_guard lock(g_loading);
  std::vector<TestEntry> table(taken.begin(), taken.end());
  for (const std::string& file_name : names) {
    const std::filesystem::path path = folder / file_name;
    const std::string source = case_source_name(path);
    const std::string stem = file_name.substr(0, file_name.size() - 5);
    if (!good_name(stem)) {
      return Err{source + ":1: a case's name is lower-case letters, digits and _ (NAME.case)"};
    }
    const std::string test_name = "golden_" + stem;
    // The table holds both the tests passed in and the cases added so far, so a case can clash
    // with either: x.case is refused when a test golden_x exists.
    if (std::any_of(table.begin(), table.end(),
                    [&](const TestEntry& e) { return e.name == test_name; })) {
      return Err{source + ":1: the test " + test_name + " exists already"};
    }
    const auto text = platform::read_file(path);
    if (!text) return Err{source + ":1: cannot be read: " + detailed(text.error())};
    auto parsed = parse_case_file(*text);
    if (!parsed) {
      return Err{source + ":" + std::to_string(parsed.error().line) + ": " +
                 parsed.error().message};
    }
    // Stored first, and only then made into an entry, since the entry views the stored copy. If a
    // later file fails, the cases stored before it stay in loaded() although no table is returned.
    loaded().push_back(LoadedCase{test_name, source, path, std::move(*parsed)});
    table.push_back(entry_of(loaded().back()));
  }
  std::stable_sort(table.begin(), table.end(),
                   [](const TestEntry& a, const TestEntry& b) { return a.name < b.name; });
  return table;
}

Result<std::vector<TestEntry>, std::string> load_golden_tests(std::span<const TestEntry> table) {
  const auto variable = platform::env_text(kCasesVariable);
  // Set but empty is an error, not the same as unset: cases_folder would otherwise take the empty
  // text as its folder.
  if (variable && variable->empty()) {
    return Err{std::string(kCasesVariable) + " must name a folder of case files"};
  }
  if (const auto actual = platform::env_text(kActualDirVariable); actual && actual->empty()) {
    return Err{std::string(kActualDirVariable) + " must name a folder"};
  }
  // Only the default folder may be missing. One named by the variable must exist, so that a
  // mistyped path does not pass as a run without cases.
  return load_cases_from(cases_folder(), table, !variable.has_value());
}

const LoadedCase* loaded_case(std::string_view source_file) {
  // The latest reading of a file wins (the program reads each once; the project's tests again).
  const auto& cases = loaded();
  const auto found = std::find_if(cases.rbegin(), cases.rend(), [&](const LoadedCase& c) {
    return c.source_file == source_file;
  });
  return found == cases.rend() ? nullptr : &*found;
}

const LoadedCase* current_case() {
  // Gives null both when no test position is known and when the running test's file is not a
  // loaded case.
  const auto position = current_test_position();
  if (!position) return nullptr;
  return loaded_case(position->file);
}

}  // namespace gz::golden::cases
