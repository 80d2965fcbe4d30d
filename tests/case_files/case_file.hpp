// A golden case written as a file: a transcript of the tool's steps, each with what it must give.
//
// The format, line by line (a line that does not start with two spaces is prose):
//   "  $ zib ARGS"        a step: the tool with ARGS, split as a POSIX shell splits words
//   "  < TEXT"            a line of the step's standard input
//   "  stdout:" / "  stderr:" and lines indented four spaces: the whole output
//   "  stdout has:" / "  stdout lacks:" / "  stderr has:" / "  stderr lacks:": substrings
//   "  home has:" / "  home lacks:": paths under the home that exist / do not exist ("PATH/": a
//   folder)
//   "  home file PATH:" and lines as stdout: has; "  home file PATH has:" / "lacks:": substrings
//   "  exit N" / "  exit any" / "  killed SIGNAME" (a step without one fails until blessing adds
//   it)
//   "  $ NAME=VALUE zib ARGS": variables of that step alone
//   "  home put PATH:" and its content lines, "  home put PATH/": before a step, what it makes
//   "  %env NAME=VALUE", "  %env-remove NAME", "  %timeout SECONDS", "  %ignore REASON",
//   "  %binary", "  %cwd PATH", "  %only SYSTEM": settings of the whole case, before its first
//   step
//
// Each header of what a step must give is a row of the table of expectation kinds
// (expectation_kinds.hpp), and a step holds its `Expectation`s in the order of the file. A new
// kind is a row there (its header, subject, check and judge), its judge (case_judges.cpp, unless
// an existing one fits its subject), its lines in the README, and its tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/case_files/expectation_kinds.hpp"

namespace gz::golden::case_files {

/// What a piece of an expected line stands for.
enum class PieceKind {
  Text,     // these bytes
  AnyText,  // [..]: any text within the line
  Home,     // [HOME]
  Root,     // [ROOT]
  Zib,      // [ZIB]
  Exe,      // [EXE]
  // A "/" in the path that follows [HOME], [ROOT] or [ZIB] (up to white space or a quote): on a
  // system whose paths also take "\", either.
  Separator,
};

struct Piece {
  PieceKind kind = PieceKind::Text;
  std::string text;  // for Text
  friend bool operator==(const Piece&, const Piece&) = default;
};

/// One line of a stdout:/stderr: block (or of a has:/lacks: list), as written and as read.
struct ExpectedLine {
  std::size_t line = 0;    // in the case file, from 1
  std::string written;     // after its four spaces, as the file has it
  bool any_lines = false;  // "...": any number of lines
  bool no_eol = false;     // " (no-eol)": the output's last line, without a line feed
  std::vector<Piece> pieces;
  /// The bytes it names, escapes read and patterns kept as written ("[..]"): how a diff shows it.
  std::string shown;
};

/// The lines of a whole block: "  stdout:", "  stderr:" or "  home file PATH:" with its lines.
struct WholeOutput {
  std::size_t line = 0;  // of the header
  std::vector<ExpectedLine> lines;
};

/// A "has:" or "lacks:" line of an output, or a path of "home has:" / "home lacks:".
struct ListedText {
  std::size_t line = 0;
  std::string text;     // escapes read; a home path without its final "/"
  bool folder = false;  // a home path written with a final "/": a folder
};

/// One expectation of a step: a header of a kind of expectation and its lines.
struct Expectation {
  const ExpectationKind* kind = nullptr;
  std::size_t line = 0;           // of the header
  std::string path;               // for a kind that takes one: under the home, forward slashes
  WholeOutput block;              // for Check::Whole: its lines (its line is the header's)
  std::vector<ListedText> texts;  // for a list: its texts, or its paths
};

/// "  home put PATH:" with its content, or "  home put PATH/": made in the home before a step.
struct HomePut {
  std::size_t line = 0;
  std::string path;  // under the home, forward slashes, without a final "/"
  bool folder = false;
  std::string content;          // escapes read, a line feed after each line but a (no-eol) one
  bool ended = false;           // its last line was a (no-eol) one
  std::size_t before_step = 0;  // the index of the step it comes before
};

struct Step {
  std::size_t line = 0;           // of "$ zib ..."
  std::string command;            // as written after "$ "
  std::vector<std::string> args;  // after "zib"
  /// NAME=VALUE words before "zib": variables of this step alone, as %env values are read.
  std::vector<std::pair<std::string, std::string>> env;
  std::string input;
  /// Whether the last "<" line was " (no-eol)": the input ends without a line feed.
  bool input_ends = false;
  std::optional<std::int32_t> exit_code;  // none with "exit any" or "killed"
  std::optional<std::string> killed;      // "killed SIGNAME": the signal's name
  std::size_t exit_line = 0;              // of "exit" or "killed"; 0 when the step has neither
  /// What the step must give but its ending, in the order of the file.
  std::vector<Expectation> expectations;
  std::size_t last_line = 0;  // the step's last line that is not prose

  /// A step without an exit line (written with its command alone, or with checks but no exit
  /// line), which only blessing completes: it adds the exit line and the blocks it lacks.
  bool bare() const { return exit_line == 0; }
  /// Whether the step expects anything but its exit code.
  bool expects_output() const { return !expectations.empty(); }
  /// The step's whole block of `subject` ("stdout:"), if it has one.
  const WholeOutput* whole_block(Subject subject) const {
    for (const Expectation& e : expectations) {
      if (e.kind->subject == subject && e.kind->check == Check::Whole) return &e.block;
    }
    return nullptr;
  }
  /// The texts (or paths) of every list of `subject` and `check`, in their order.
  std::vector<ListedText> listed(Subject subject, Check check) const {
    std::vector<ListedText> all;
    for (const Expectation& e : expectations) {
      if (e.kind->subject == subject && e.kind->check == check) {
        all.insert(all.end(), e.texts.begin(), e.texts.end());
      }
    }
    return all;
  }
  /// The expectations of `subject` ("home file" ones), in their order.
  std::vector<const Expectation*> of(Subject subject) const {
    std::vector<const Expectation*> found;
    for (const Expectation& e : expectations) {
      if (e.kind->subject == subject) found.push_back(&e);
    }
    return found;
  }
};

struct CaseFile {
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> env_removed;
  std::optional<std::chrono::nanoseconds> timeout;
  std::optional<std::string> ignore_reason;
  /// "%only linux" or "%only windows": the system the case runs on; elsewhere it is ignored.
  std::optional<std::string> only;
  bool binary = false;
  /// "%cwd PATH": the folder under the home that every step runs in; none: the home.
  std::optional<std::string> cwd;
  std::vector<HomePut> puts;
  std::vector<Step> steps;
  /// The file's lines without their line feeds, for blessing.
  std::vector<std::string> lines;
  bool ends_with_line_feed = true;
  /// Whether its lines end with CRLF (its first line does), which blessing keeps.
  bool crlf = false;
};

/// What is wrong with a case file, and where.
struct CaseError {
  std::size_t line = 0;
  std::string message;
  friend bool operator==(const CaseError&, const CaseError&) = default;
};

}  // namespace gz::golden::case_files
