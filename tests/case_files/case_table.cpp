// Reading the case files at start and making a test of each.
#include "tests/case_files/case_table.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/system.hpp"
#include "platform/thread.hpp"
#include "tests/case_files/case_parser.hpp"
#include "tests/case_files/case_run.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden::case_files {
namespace {

// Every case read in this process. A deque: the tests' entries point at the cases and view their
// texts, which must not move when more are read.
// Never destroyed: the program ends without freeing thousands of cases one by one.
std::deque<LoadedCase>& loaded() {
  static auto* const cases = new std::deque<LoadedCase>;
  return *cases;
}
std::mutex g_loading;

// Reading the files takes a thread for each so many of them, up to a few.
constexpr std::size_t kMostReaders = 8;
constexpr std::size_t kCasesPerReader = 64;
constexpr std::size_t kReaderStackBytes = 256 * 1024;

bool good_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Whether the name ends with ".case" in letters of any case.
bool ends_with_case_suffix(std::string_view name) {
  if (name.size() < 5) return false;
  std::string tail(name.substr(name.size() - 5));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".case";
}

// Why a file that looks like a case file is not one; empty when it is one or does not look like
// one. Hidden files (an editor's swap file, ".x.case.swp") are not looked at.
std::string_view not_read_reason(std::string_view name) {
  if (name.starts_with('.')) return {};
  if (name.ends_with(".case")) return {};
  if (ends_with_case_suffix(name)) {
    return "not read: a case file's name ends with \".case\" in lower-case letters";
  }
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.find(".case.") != std::string::npos) {
    return "not read: a case file's name ends with \".case\", with nothing after it";
  }
  return {};
}

// The errors of a start, as many as are shown and a count of the rest.
class LoadErrors {
 public:
  void add(std::string line) {
    if (lines_.size() < kMostCaseErrors) {
      lines_.push_back(std::move(line));
    } else {
      ++more_;
    }
  }
  bool empty() const { return lines_.empty(); }
  std::vector<std::string> take() {
    if (more_ > 0) {
      lines_.push_back("and " + std::to_string(more_) + " more error" + (more_ == 1 ? "" : "s") +
                       " in the case files");
    }
    return std::move(lines_);
  }

 private:
  std::vector<std::string> lines_;
  std::size_t more_ = 0;
};

TestEntry entry_of(const LoadedCase& loaded_case) {
  TestEntry entry;
  entry.name = loaded_case.test_name;
  entry.source_file = loaded_case.source_file;
  // The listing's span: the file's first line, as wide as the test's name.
  entry.start_line = 1;
  entry.start_column = 1;
  entry.end_line = 1;
  entry.end_column = 1 + static_cast<std::uint32_t>(loaded_case.test_name.size());
  entry.origin = TestOrigin::Integration;
  if (loaded_case.file.ignore_reason) {
    entry.ignored = true;
    entry.ignore_message = *loaded_case.file.ignore_reason;
  }
  entry.function = run_case_test;
  entry.context = &loaded_case;
  return entry;
}

}  // namespace

std::filesystem::path cases_folder() {
  // A value that names no path was refused at start (load_golden_tests).
  if (auto folder = platform::env_path(kCasesVariable); folder && *folder)
    return std::move(**folder);
  return golden_dir() / "cases";
}

bool is_cases_folder(const std::filesystem::path& folder) {
  return platform::same_file(folder, cases_folder());
}

std::string case_source_name(const std::filesystem::path& path) {
  const std::filesystem::path root = suite_root().lexically_normal();
  std::filesystem::path whole = path;
  std::error_code ignored;
  if (!whole.is_absolute()) whole = std::filesystem::absolute(whole, ignored);
  whole = whole.lexically_normal();
  const std::filesystem::path relative = whole.lexically_relative(root);
  if (!relative.empty() && *relative.begin() != "..") return slash_text(relative);
  return slash_text(whole);
}

Result<std::vector<TestEntry>, std::vector<std::string>> load_cases_from(
    const std::filesystem::path& folder, std::span<const TestEntry> taken,
    bool folder_may_be_missing) {
  auto entries = platform::folder_entries(folder);
  if (!entries) {
    // The default folder is missing also when a piece of its path is a file.
    const std::string_view kind = error_kind(entries.error().code);
    if (folder_may_be_missing && (kind == "not found" || kind == "not a directory")) {
      return std::vector<TestEntry>(taken.begin(), taken.end());
    }
    return Err{std::vector<std::string>{"cannot read the case files in " +
                                        platform::path_text(folder) + ": " +
                                        detailed(entries.error())}};
  }
  std::vector<std::string> names;
  // Case files that are no plain regular file (a link, a folder): blessing would replace them.
  std::vector<std::string> not_plain;
  // Files that look like case files but are not read: each is an error, as a case that silently
  // never runs would pass.
  std::vector<std::pair<std::string, std::string>> not_read;
  for (const platform::FolderEntry& found : *entries) {
    if (found.name.size() > 5 && found.name.ends_with(".case")) {
      names.push_back(found.name);
      if (!found.regular_file) not_plain.push_back(found.name);
      continue;
    }
    if (const auto reason = not_read_reason(found.name); !reason.empty()) {
      not_read.emplace_back(found.name, reason);
      continue;
    }
    if (found.regular_file || found.name.starts_with('.')) continue;
    // A folder: a case file in it is never read.
    const auto inner = platform::folder_entries(folder / found.name);
    if (!inner) continue;
    for (const platform::FolderEntry& nested : *inner) {
      if (!nested.name.starts_with('.') && ends_with_case_suffix(nested.name)) {
        not_read.emplace_back(
            found.name + "/" + nested.name,
            "not read: case files lie in the folder of the case files itself, not in a "
            "folder inside it");
      }
    }
  }
  std::sort(names.begin(), names.end());
  std::sort(not_read.begin(), not_read.end());
  std::sort(not_plain.begin(), not_plain.end());
  const auto bless_setting = blessing();
  const bool bless = bless_setting && *bless_setting;

  const std::lock_guard lock(g_loading);
  std::vector<TestEntry> table(taken.begin(), taken.end());
  // Names in use, sorted, to find a clash in a few steps whatever the number of cases.
  std::vector<std::string_view> used;
  for (const TestEntry& entry : table) used.push_back(entry.name);
  std::sort(used.begin(), used.end());
  // The folder's name as reports give it, worked out once: each file's follows from it.
  std::string prefix = case_source_name(folder / "x");
  prefix.pop_back();
  // The files are read and parsed on a few threads (each read is a few system calls, which add
  // up over hundreds of files); what they give is judged in the order of the names, so the error
  // reported is that of the first file in byte order, as a reading one by one would give.
  std::vector<std::optional<Result<std::string, Error>>> texts(names.size());
  std::vector<std::optional<Result<CaseFile, std::vector<CaseError>>>> parsed(names.size());
  std::atomic<std::size_t> next{0};
  const auto read_some = [&] {
    for (std::size_t i = next++; i < names.size(); i = next++) {
      texts[i] = platform::read_file(folder / names[i]);
      if (*texts[i]) parsed[i] = read_case_file(**texts[i]);
    }
  };
  {
    std::vector<platform::Thread> readers;
    const std::size_t wanted = std::min<std::size_t>(
        {kMostReaders, platform::logical_processor_count(), names.size() / kCasesPerReader});
    for (std::size_t r = 1; r < wanted; ++r) {
      auto started = platform::start_thread("case reader", kReaderStackBytes, read_some);
      if (!started) break;  // the threads that started, and this one, read them all
      readers.push_back(std::move(*started));
    }
    read_some();
    for (platform::Thread& reader : readers) reader.join();
  }
  // Every error of every file, in the order of the names, so that one run shows them all.
  LoadErrors errors;
  for (const auto& [file_name, reason] : not_read) errors.add(prefix + file_name + ":1: " + reason);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& file_name = names[i];
    const std::string source = prefix + file_name;
    const std::string stem = file_name.substr(0, file_name.size() - 5);
    if (!good_name(stem)) {
      errors.add(source + ":1: a case's name is lower-case letters, digits and _ (NAME.case)");
      continue;
    }
    std::string test_name = "golden_";
    test_name += stem;
    if (std::binary_search(used.begin(), used.end(), std::string_view(test_name))) {
      errors.add(source + ":1: the test " + test_name + " exists already: rename the file");
      continue;
    }
    if (!*texts[i]) {
      errors.add(source + ":1: cannot be read: " + detailed(texts[i]->error()));
      continue;
    }
    // Blessing rewrites only a regular file: one it could not bless stops the program now, not
    // after its case has run.
    if (bless && std::binary_search(not_plain.begin(), not_plain.end(), file_name)) {
      if (auto refused = platform::refuse_all_but_file(folder / file_name); !refused) {
        errors.add(std::string(kBlessVariable) + "=1 cannot bless " + source + ": " +
                   detailed(refused.error()));
        continue;
      }
    }
    if (!*parsed[i]) {
      for (const CaseError& error : parsed[i]->error()) {
        errors.add(source + ":" + std::to_string(error.line) + ": " + error.message);
      }
      continue;
    }
    if (!errors.empty()) continue;  // nothing of a start that stops is kept
    CaseFile& file = **parsed[i];
    // A case for another system is ignored here, saying so (the entry views the message).
    if (!file.ignore_reason && file.only && *file.only != platform::system_name()) {
      file.ignore_reason = "runs on " + *file.only + " only (%only)";
    }
    loaded().push_back(LoadedCase{std::move(test_name), source, folder / file_name,
                                  std::move(**parsed[i]), std::move(**texts[i])});
    table.push_back(entry_of(loaded().back()));
  }
  if (!errors.empty()) return Err{errors.take()};
  // The names are distinct (checked above), so a plain sort gives the one order.
  std::sort(table.begin(), table.end(),
            [](const TestEntry& a, const TestEntry& b) { return a.name < b.name; });
  return table;
}

Result<std::vector<TestEntry>, std::vector<std::string>> load_golden_tests(
    std::span<const TestEntry> table) {
  // Each is a folder's name as the system holds it (on POSIX its bytes, whatever they are); a
  // value that names no path is refused, never taken for an unset one.
  for (const char* name : {kCasesVariable, kActualDirVariable}) {
    if (const auto folder = platform::env_path(name); !folder) {
      return Err{std::vector<std::string>{std::string(name) + " is `" + folder.error() +
                                          "`, which names no folder"}};
    }
  }
  const auto variable = platform::env_path(kCasesVariable);
  const bool named = variable && *variable;
  if (named && (*variable)->empty()) {
    return Err{std::vector<std::string>{std::string(kCasesVariable) +
                                        " must name a folder of case files"}};
  }
  if (const auto actual = platform::env_path(kActualDirVariable); actual && *actual) {
    if ((*actual)->empty()) {
      return Err{std::vector<std::string>{std::string(kActualDirVariable) + " must name a folder"}};
    }
    if (is_cases_folder(**actual)) {
      return Err{std::vector<std::string>{
          std::string(kActualDirVariable) + "=" + platform::path_text(**actual) +
          " is the folder of the case files, " + platform::path_text(cases_folder()) +
          ": what blessing would write goes into another folder"}};
    }
  }
  return load_cases_from(cases_folder(), table, !named);
}

const LoadedCase* case_of(const TestEntry& entry) {
  if (entry.function != run_case_test) return nullptr;
  return static_cast<const LoadedCase*>(entry.context);
}

}  // namespace gz::golden::case_files
