// The kinds of expectation a step of a case file may have: one row each, with the header that
// opens it, what it looks at, what it checks, and the judge that checks it. The parser reads a
// header through this table, a step keeps its expectations in the order of the file, and a run
// judges each through its row.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace gz::golden::case_files {

/// What an expectation looks at.
enum class Subject {
  Stdout,
  Stderr,
  HomePath,  // paths under the home (its lines are paths, "PATH/" a folder)
  HomeFile,  // the content of one file under the home (its header names the path)
};

/// What it checks of its subject: all of it, as lines with patterns; a substring that must be
/// there (Has) or must not (Lacks); a path that must exist (Exists) or must not (Lacks).
enum class Check { Whole, Has, Lacks, Exists };

struct Expectation;
struct JudgeContext;
/// Checks one expectation of a step against what the step did, filing each mismatch.
using Judge = void (*)(const Expectation&, JudgeContext&);

/// A row of the table.
struct ExpectationKind {
  /// The header after its two spaces, "PATH" standing for the home path that it names.
  std::string_view header;
  /// How the error about one without a line below it names it (a list's, the only kind that
  /// checks nothing when empty).
  std::string_view named;
  Subject subject;
  Check check;
  /// Whether a step takes at most one.
  bool once = false;
  /// Whether blessing writes one for a step written without an exit line that lacks it.
  bool blessing_adds = false;
  Judge judge = nullptr;

  /// Whether its header names a home path.
  bool takes_path() const { return header.find("PATH") != std::string_view::npos; }
  /// Whether its lines are a list (texts, or paths), not expected lines.
  bool is_list() const { return check != Check::Whole; }
  /// The header's text before its path ("home file "), or all of it when it takes none.
  std::string_view before_path() const { return header.substr(0, header.find("PATH")); }
  /// The header's text after its path (" has:"); empty when it takes none.
  std::string_view after_path() const {
    return takes_path() ? header.substr(header.find("PATH") + 4) : std::string_view();
  }
};

/// Every kind, in the order the README lists them.
std::span<const ExpectationKind> expectation_kinds();

/// The kind of a header line (after its two spaces) and the path it names: of the rows it reads
/// as, the one with the longest header ("home file a has:" is a has:, not the whole of "a has").
struct HeaderMatch {
  const ExpectationKind* kind = nullptr;
  std::string_view path;
};
std::optional<HeaderMatch> match_header(std::string_view text);

}  // namespace gz::golden::case_files
