// The table of the kinds of expectation.
#include "tests/case_files/expectation_kinds.hpp"

#include <array>

#include "tests/case_files/case_judges.hpp"

namespace gz::golden::case_files {
namespace {

// Rows fill ExpectationKind by position, and the two adjacent flags are `once`, then
// `blessing_adds`, so swapping them would still compile. Row order does not decide which header
// match_header picks, as the longer one wins.
constexpr std::array<ExpectationKind, 11> kKinds{{
    {"stdout:", "stdout:", Subject::Stdout, Check::Whole, true, true, judge_output_whole},
    {"stderr:", "stderr:", Subject::Stderr, Check::Whole, true, true, judge_output_whole},
    {"stdout has:", "stdout has:", Subject::Stdout, Check::Has, false, false, judge_output_listed},
    {"stdout lacks:", "stdout lacks:", Subject::Stdout, Check::Lacks, false, false,
     judge_output_listed},
    {"stderr has:", "stderr has:", Subject::Stderr, Check::Has, false, false, judge_output_listed},
    {"stderr lacks:", "stderr lacks:", Subject::Stderr, Check::Lacks, false, false,
     judge_output_listed},
    {"home has:", "home has:", Subject::HomePath, Check::Exists, false, false, judge_home_path},
    {"home lacks:", "home lacks:", Subject::HomePath, Check::Lacks, false, false, judge_home_path},
    {"home file PATH:", "home file PATH:", Subject::HomeFile, Check::Whole, false, false,
     judge_home_file},
    {"home file PATH has:", "home file PATH has:/lacks:", Subject::HomeFile, Check::Has, false,
     false, judge_home_file},
    {"home file PATH lacks:", "home file PATH has:/lacks:", Subject::HomeFile, Check::Lacks, false,
     false, judge_home_file},
}};

}  // namespace

// The span views static storage, so it and pointers to its rows stay valid for the whole run.
std::span<const ExpectationKind> expectation_kinds() {
  return kKinds;
}

// The path returned is a view into `text`, which must outlive it; it can be empty, as "home file
// :" matches with nothing between prefix and suffix.
std::optional<HeaderMatch> match_header(std::string_view text) {
  std::optional<HeaderMatch> found;
  for (const ExpectationKind& kind : kKinds) {
    // For "home file a has:", the 15-character "home file PATH:" row first gives path "a has"; the
    // 19-character has: row then replaces it with "a".
    if (found && found->kind->header.size() >= kind.header.size()) continue;
    if (!kind.takes_path()) {
      if (text == kind.header) found = HeaderMatch{&kind, {}};
      continue;
    }
    const std::string_view before = kind.before_path();
    const std::string_view after = kind.after_path();
    // The length test stops prefix and suffix from sharing characters: "home file has:" has 14,
    // but "home file " and " has:" need 15, and the subtraction below would wrap.
    if (text.size() < before.size() + after.size() || !text.starts_with(before) ||
        !text.ends_with(after)) {
      continue;
    }
    found =
        HeaderMatch{&kind, text.substr(before.size(), text.size() - before.size() - after.size())};
  }
  return found;
}

}  // namespace gz::golden::case_files
