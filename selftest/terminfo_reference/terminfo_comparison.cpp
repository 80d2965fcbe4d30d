// Compares our terminfo reader and our expansion of parameterised strings with the reference
// library over every description in the given database folders. Usage:
//   terminfo_comparison FOLDER
// The folder is searched first (TERMINFO), so the reference reads the same files we read.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "runner/console/parameterized_string.hpp"
#include "runner/console/term_description.hpp"
#include "runner/console/terminfo_capabilities.hpp"
#include "selftest/terminfo_reference/ncurses_reference.hpp"

namespace {

namespace fs = std::filesystem;
using gz::TermDescription;

// Makes a capability's bytes readable on one line of output. An absent value gives (none) without
// quotes, so it can't be confused with an empty string, which gives "". The bytes 1b 5b 33 31 6d
// come out as "\E[31m".
std::string shown(const std::optional<std::string>& bytes) {
  if (!bytes) return "(none)";
  std::ostringstream out;
  out << '"';
  for (const char c : *bytes) {
    // Where char is signed, a byte such as 0x9b would be negative and print in hex as ffffff9b; as
    // unsigned char it stays 155 and prints as \x9b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out << "\\E";
    } else if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      // std::hex stays set on the stream, hence the std::dec after the number. The digits aren't
      // padded: byte 7 gives \x7, a quote \x22.
      out << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    } else {
      out << c;
    }
  }
  out << '"';
  return out.str();
}

// The running totals that every step adds to and main turns into the exit status. Callers raise
// `checks` themselves, once per comparison made, whether or not it agrees.
class Comparison {
 public:
  void mismatch(const std::string& terminal, const std::string& what, const std::string& ours,
                const std::string& theirs) {
    ++mismatches_;
    // Only the printing stops after 50 lines; the count goes on, so the summary and the exit
    // status still see every mismatch.
    if (mismatches_ <= 50) {
      std::cout << terminal << ": " << what << ": ours " << ours << ", reference " << theirs
                << "\n";
    }
  }
  std::size_t mismatches() const { return mismatches_; }
  std::size_t checks = 0;

 private:
  std::size_t mismatches_ = 0;
};

// Order matters as much as spelling, since the compiled format identifies a capability by its
// position. The whole list is one check, but each differing position is a mismatch of its own: a
// name left out in the middle shifts those after it and reports them too.
template <class Names>
void compare_names(Comparison& comparison, const char* kind, const Names& ours,
                   const std::vector<std::string>& theirs) {
  ++comparison.checks;
  std::vector<std::string> ours_list(ours.begin(), ours.end());
  if (ours_list != theirs) {
    // Runs to the longer length, so that surplus names at the end of either list are reported
    // against (none).
    for (std::size_t i = 0; i < std::max(ours_list.size(), theirs.size()); ++i) {
      const std::string a = i < ours_list.size() ? ours_list[i] : "(none)";
      const std::string b = i < theirs.size() ? theirs[i] : "(none)";
      if (a != b) comparison.mismatch(kind, "name " + std::to_string(i), a, b);
    }
  }
}

// Looks the capability up in our description and expands it with our code. A failed expansion
// comes back as text, not as none, so that it can't pass as equal to a failure of the reference,
// which is none.
std::optional<std::string> ours_expanded(const TermDescription& description, const char* name,
                                         std::vector<std::int32_t> parameters) {
  const auto found = description.strings.find(name);
  if (found == description.strings.end()) return std::nullopt;
  std::vector<gz::TermValue> values(parameters.begin(), parameters.end());
  // Fresh static variables for each call, so that no expansion depends on an earlier one.
  gz::TermStaticVariables statics{};
  auto expanded = gz::expand_parameterized(found->second, values, statics);
  if (!expanded) return "(error: " + expanded.error() + ")";
  return *expanded;
}

// The reference must already have `name` loaded: its lookups take no terminal and answer for the
// current one. A description that we can't read or parse counts as one mismatch and ends the
// comparison for that terminal.
void compare_terminal(Comparison& comparison, const std::string& name, const fs::path& file) {
  const auto bytes = gz::platform::read_file(file);
  if (!bytes) {
    comparison.mismatch(name, "read", "unreadable", "-");
    return;
  }
  const auto ours = gz::read_term_description(*bytes);
  if (!ours) {
    comparison.mismatch(name, "read", ours.error(), "reads it");
    return;
  }
  const TermDescription& description = *ours;
  for (const std::string_view cap : gz::kBooleanCapabilities) {
    ++comparison.checks;
    const std::string key(cap);
    const bool mine = description.booleans.contains(key);
    if (mine != gz::reference::flag(key)) {
      // Two flags that differ are opposites, so the reference's value is !mine.
      comparison.mismatch(name, "boolean " + key, std::to_string(mine), std::to_string(!mine));
    }
  }
  for (const std::string_view cap : gz::kNumberCapabilities) {
    ++comparison.checks;
    const std::string key(cap);
    const auto found = description.numbers.find(key);
    // Both sides become optional<long long>, so a single comparison covers absence as well as
    // value.
    const std::optional<long long> mine =
        found == description.numbers.end() ? std::nullopt : std::optional<long long>(found->second);
    const auto theirs = gz::reference::number(key);
    const std::optional<long long> reference =
        theirs ? std::optional<long long>(*theirs) : std::nullopt;
    if (mine != reference) {
      comparison.mismatch(name, "number " + key, mine ? std::to_string(*mine) : "(none)",
                          reference ? std::to_string(*reference) : "(none)");
    }
  }
  for (const std::string_view cap : gz::kStringCapabilities) {
    ++comparison.checks;
    const std::string key(cap);
    const auto found = description.strings.find(key);
    const std::optional<std::string> mine =
        found == description.strings.end() ? std::nullopt : std::optional(found->second);
    const auto reference = gz::reference::string(key);
    if (mine != reference)
      comparison.mismatch(name, "string " + key, shown(mine), shown(reference));
  }

  // Expansions: what the sinks ask for.
  if (const auto setaf = gz::reference::string("setaf")) {
    // Each side expands its own copy of the string, so a difference in either the stored bytes or
    // the expansion shows here.
    for (std::int32_t color = 0; color < 16; ++color) {
      ++comparison.checks;
      const auto mine = ours_expanded(description, "setaf", {color});
      const auto theirs = gz::reference::expand(*setaf, {color});
      if (mine != theirs) {
        comparison.mismatch(name, "setaf " + std::to_string(color), shown(mine), shown(theirs));
      }
    }
  }
  // No parameters are given; the reference takes missing ones as 0, and our expansion has to give
  // the same bytes from an empty list.
  for (const char* cap : {"sgr0", "sgr", "op"}) {
    const auto reference = gz::reference::string(cap);
    if (!reference) continue;
    ++comparison.checks;
    const auto mine = ours_expanded(description, cap, {});
    const auto theirs = gz::reference::expand(*reference, {});
    if (mine != theirs) comparison.mismatch(name, cap, shown(mine), shown(theirs));
  }
}

}  // namespace

// The status that CTest takes as a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

// Exit status: 0 when at least one description was compared and nothing differed, 1 otherwise, 2
// for a bad argument, kSkipped for a folder without descriptions.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: terminfo_comparison FOLDER\n";
    return 2;
  }
  const fs::path folder = argv[1];
  if (!fs::is_directory(folder)) {
    std::cerr << folder << " is not a folder\n";
    return 2;
  }
  ::setenv("TERMINFO", folder.c_str(), 1);
  ::unsetenv("TERMINFO_DIRS");

  Comparison comparison;
  // The name lists come first because the checks per terminal walk only our lists: a name that
  // ours lacked would never be looked up there.
  compare_names(comparison, "booleans", gz::kBooleanCapabilities, gz::reference::boolean_names());
  compare_names(comparison, "numbers", gz::kNumberCapabilities, gz::reference::number_names());
  compare_names(comparison, "strings", gz::kStringCapabilities, gz::reference::string_names());

  // One name per file: the others are links to the same description.
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Resolves symbolic links, so that an alias and its target share one key.
    const fs::path file = fs::canonical(entry.path());
    const std::string name = entry.path().filename().string();
    auto [it, inserted] = files.emplace(file, name);
    // The alphabetically first name wins, because the order of directory iteration is unspecified:
    // "b" then "a" gives "a", as does "a" then "b".
    if (!inserted && name < it->second) it->second = name;
  }
  if (files.empty()) {
    // A folder that a package made but whose descriptions another package brings (ncurses-term
    // for /usr/share/terminfo): nothing to compare is no comparison, neither passed nor failed.
    std::cout << folder.string() << " holds no terminal descriptions: skipped\n";
    return kSkipped;
  }
  std::size_t compared = 0;
  std::size_t refused = 0;
  for (const auto& [file, name] : files) {
    // Loading also makes this the terminal that compare_terminal's lookups answer for. A refusal
    // is counted apart and isn't a mismatch.
    if (!gz::reference::load_terminal(name)) {
      ++refused;
      std::cout << name << ": the reference cannot load it\n";
      continue;
    }
    compare_terminal(comparison, name, file);
    ++compared;
  }
  std::cout << folder.string() << ": " << compared << " descriptions compared (" << refused
            << " the reference cannot load), " << comparison.checks << " checks, "
            << comparison.mismatches() << " mismatches\n";
  // Without the second condition, a folder whose descriptions were all refused would pass with
  // nothing compared.
  return comparison.mismatches() == 0 && compared > 0 ? 0 : 1;
}
