// The syntax of a case file's lines, below their structure: the escapes of a line that ends with
// " (esc)", the patterns of an expected line, the words of a step, variable names, home paths and
// signal names. The parser reads lines with it; the matcher writes lines a case file reads so.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "tests/case_files/case_file.hpp"

namespace gz::golden::case_files {

/// A line that ends so has its escapes read (\\ \t \r \xHH \[).
inline constexpr std::string_view kEscSuffix = " (esc)";
/// An output's last line so has no line feed (a "<" line so ends the input without one).
inline constexpr std::string_view kNoEolSuffix = " (no-eol)";

/// An expected line that takes any number of output lines.
inline constexpr std::string_view kAnyLines = "...";

/// A pattern of an expected line, as it is written.
struct PatternName {
  std::string_view text;
  PieceKind kind;
};
/// Every pattern an expected line may hold; a text that reads as one is written with "\[".
inline constexpr std::array<PatternName, 5> kPatternNames{{{"[..]", PieceKind::AnyText},
                                                           {"[HOME]", PieceKind::Home},
                                                           {"[ROOT]", PieceKind::Root},
                                                           {"[ZIB]", PieceKind::Zib},
                                                           {"[EXE]", PieceKind::Exe}}};

/// How a piece that is no text is written: its pattern, or "/" for a separator.
std::string_view pattern_name(PieceKind kind);

/// Text of the file as a message quotes it: each control byte and each byte outside valid UTF-8
/// as visible_text shows it (`\x00`, `\r`), a backslash as itself, so that the text reads as
/// written; past its first 64 KiB cut, with a note of its size.
std::string shown(std::string_view text);

/// The text in double quotes.
std::string in_quotes(std::string_view text);

/// The bytes of a line's text, escapes read when `escaped`; an error for a bad escape.
Result<std::string, std::string> unescape(std::string_view text, bool escaped);

/// The first byte of `line` that a case file may hold only as an escape: a control byte (below
/// 0x20, or 0x7F) other than tab.
std::optional<char> control_byte(std::string_view line);

/// Removes `suffix` from the end of `text` when it ends so; whether it did.
bool strip_suffix(std::string_view& text, std::string_view suffix);

/// A byte of a variable's name: a letter, a digit or "_".
bool is_name_char(char c);
Result<Unit, std::string> check_variable_name(std::string_view name);

/// A path under the home: relative, forward slashes, no "." or ".." piece, no empty piece.
Result<Unit, std::string> check_home_path(std::string_view path);
/// A home path that may end with "/" (a folder): the path without it, and whether it had one.
Result<ListedText, std::string> read_home_path(std::string_view written);

/// Whether "killed" takes the name: one of the signals a tool may end by.
bool known_signal(std::string_view name);

/// The words of a command line as a POSIX shell splits them ('...', "...", backslash), without
/// expansions; an error for an open quote or for what only a shell would do (| & ; < > ( ) $ `).
Result<std::vector<std::string>, std::string> split_words(std::string_view text);

/// A %env value (or a step's NAME=VALUE) with [HOME], [ROOT] and [ZIB] replaced by `home`, `root`
/// and `zib`, and "\\[" by "["; any other text as it is.
std::string expanded_value(std::string_view value, std::string_view home, std::string_view root,
                           std::string_view zib);

/// An expected line's text after its four spaces, read: the escapes of a line that ends with
/// " (esc)", " (no-eol)", "...", and the patterns.
Result<ExpectedLine, std::string> read_expected_line(std::string_view written);

}  // namespace gz::golden::case_files
