// The syntax of a case file's lines: escapes, patterns, words, names and home paths.
#include "tests/case_files/case_syntax.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "common/output_cut.hpp"
#include "common/visible_text.hpp"

namespace gz::golden::case_files {
namespace {

// Takes both letter cases. The -1 for any other character is also what read_escape uses for a
// digit that is missing, so one test covers both.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape at the start of `text` (which begins with a backslash): the byte it stands for and
// its length, or an error.
Result<std::pair<char, std::size_t>, std::string> read_escape(std::string_view text) {
  // Checked before text[1] is read below, as the backslash may be the last byte.
  if (text.size() < 2) return Err{std::string("a backslash ends the line")};
  switch (text[1]) {
    case '\\':
      return std::pair{'\\', std::size_t{2}};
    case 't':
      return std::pair{'\t', std::size_t{2}};
    case 'r':
      return std::pair{'\r', std::size_t{2}};
    case '[':
      return std::pair{'[', std::size_t{2}};
    case 'x': {
      // The size tests keep the reads inside the text: "\x4" at the end of a line leaves low at -1
      // and becomes an error. "\x41" gives 4 * 16 + 1 = 65, the byte "A", with length 4.
      const int high = text.size() > 2 ? hex_digit(text[2]) : -1;
      const int low = text.size() > 3 ? hex_digit(text[3]) : -1;
      if (high < 0 || low < 0) return Err{std::string("\\x takes two hex digits")};
      return std::pair{static_cast<char>(high * 16 + low), std::size_t{4}};
    }
    default:
      return Err{"unknown escape \\" + shown(text.substr(1, 1)) +
                 " (known: \\\\ \\t \\r \\xHH \\[)"};
  }
}

// Joins neighbouring text into one piece, so callers may add a byte at a time: "a" then "b" gives
// one Text piece "ab". A pattern or separator in between makes the next text start a new piece.
void add_text(std::vector<Piece>& pieces, std::string_view text) {
  if (text.empty()) return;
  if (pieces.empty() || pieces.back().kind != PieceKind::Text) {
    pieces.push_back(Piece{PieceKind::Text, {}});
  }
  pieces.back().text += text;
}

}  // namespace

std::string_view pattern_name(PieceKind kind) {
  // The separator has no entry in kPatternNames, since a "/" is one only inside a path; a Text
  // piece falls through to the empty result.
  if (kind == PieceKind::Separator) return "/";
  for (const PatternName& name : kPatternNames) {
    if (name.kind == kind) return name.text;
  }
  return {};
}

std::string shown(std::string_view text) {
  const std::string_view head = output_head(text);
  std::string quoted;
  // The bound is inclusive so that the last stretch is handled even when it is empty; a pass that
  // finds no more backslashes sets `at` to size + 1, which ends the loop.
  for (std::size_t at = 0; at <= head.size();) {
    // A backslash is ASCII: cutting at one never splits a character.
    const std::size_t slash = std::min(head.find('\\', at), head.size());
    quoted += visible_text(head.substr(at, slash - at));
    if (slash < head.size()) quoted += '\\';
    at = slash + 1;
  }
  if (head.size() != text.size()) {
    quoted += ' ';
    quoted += cut_note(head.size(), text.size());
  }
  return quoted;
}

Result<std::string, std::string> unescape(std::string_view text, bool escaped) {
  if (!escaped) return std::string(text);
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '\\') {
      bytes += text[at++];
      continue;
    }
    auto escape = read_escape(text.substr(at));
    if (!escape) return Err{std::move(escape.error())};
    bytes += escape->first;
    // Skipping the whole escape keeps its result from being read again: "\\t" gives a backslash
    // and a "t", not a tab.
    at += escape->second;
  }
  return bytes;
}

std::optional<char> control_byte(std::string_view line) {
  for (const char c : line) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return c;
  }
  return std::nullopt;
}

// The text in double quotes, built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
// "literal" + string.
std::string in_quotes(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

// Leaves `text` untouched when it returns false, so callers can try one suffix after another.
bool strip_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

Result<Unit, std::string> check_variable_name(std::string_view name) {
  if (name.empty()) return Err{std::string("a variable needs a name")};
  for (const char c : name) {
    if (!is_name_char(c)) return Err{"bad variable name '" + shown(name) + "'"};
  }
  return Unit{};
}

Result<Unit, std::string> check_home_path(std::string_view path) {
  if (path.empty()) return Err{std::string("a home path is empty")};
  // Joining with std::filesystem drops the left side when the right one is absolute, so a leading
  // "/" would leave the home. Backslashes and colons are refused anywhere, not just in front.
  if (path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find(':') != std::string_view::npos) {
    return Err{"home path '" + shown(path) +
               "' must be relative to the home, with forward slashes"};
  }
  std::size_t at = 0;
  // The inclusive bound catches a trailing slash: for "a/", `at` reaches 2, the size, and the
  // piece there is empty, which is an error. For "a/b" it ends at 4, past the size.
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view piece = path.substr(at, end - at);
    if (piece.empty() || piece == "." || piece == "..") {
      return Err{"home path '" + shown(path) + "' has an empty, . or .. piece"};
    }
    at = end + 1;
  }
  return Unit{};
}

Result<ListedText, std::string> read_home_path(std::string_view written) {
  ListedText path;
  std::string_view text = written;
  // A lone "/" is kept whole and then refused as not relative. One slash at most is removed, so
  // "a//" becomes "a/" and fails for its empty piece.
  if (text.size() > 1 && text.ends_with('/')) {
    text.remove_suffix(1);
    path.folder = true;
  }
  if (auto good = check_home_path(text); !good) return Err{std::move(good.error())};
  path.text = std::string(text);
  return path;
}

bool known_signal(std::string_view name) {
  // The array's size must match the number of names: a spare element would be an empty view, and
  // an empty name would then count as known.
  static constexpr std::array<std::string_view, 19> kSignals{
      "SIGABRT", "SIGALRM", "SIGBUS",  "SIGFPE",  "SIGHUP",   "SIGILL",  "SIGINT",
      "SIGKILL", "SIGPIPE", "SIGQUIT", "SIGSEGV", "SIGSYS",   "SIGTERM", "SIGTRAP",
      "SIGUSR1", "SIGUSR2", "SIGXCPU", "SIGXFSZ", "SIGVTALRM"};
  return std::find(kSignals.begin(), kSignals.end(), name) != kSignals.end();
}

Result<std::vector<std::string>, std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from whether `word` is empty, so that '' makes an empty argument: a '' b gives
  // three words.
  bool in_word = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      continue;
    }
    // Inside a word "#" is an ordinary character, as in a#b.
    if (c == '#' && !in_word) {
      return Err{std::string("# starts a shell comment: quote it")};
    }
    in_word = true;
    if (c == '\'') {
      // Nothing is special between single quotes, a backslash included. `at` is left on the
      // closing quote, which the loop's own step then passes.
      const std::size_t end = text.find('\'', at + 1);
      if (end == std::string_view::npos) return Err{std::string("a ' that is not closed")};
      word += text.substr(at + 1, end - at - 1);
      at = end;
    } else if (c == '"') {
      std::size_t i = at + 1;
      for (; i < text.size() && text[i] != '"'; ++i) {
        // Within double quotes a backslash escapes just these four characters and otherwise stays:
        // "\$" gives $, while "\n" keeps both its characters. Stepping over the backslash here
        // also keeps an escaped $ or ` from the error below.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
          ++i;
        } else if (text[i] == '$' || text[i] == '`') {
          return Err{"no shell runs the step: write \\" + std::string(1, text[i]) +
                     " for a literal " + std::string(1, text[i])};
        }
        word += text[i];
      }
      if (i >= text.size()) return Err{std::string("a \" that is not closed")};
      at = i;
    } else if (c == '\\') {
      if (at + 1 >= text.size()) return Err{std::string("a backslash ends the command")};
      word += text[++at];
    } else if (std::string_view("|&;<>()$`").find(c) != std::string_view::npos) {
      // Wildcards and "~" are not in this set: they reach the tool as plain characters,
      // unexpanded.
      return Err{"no shell runs the step: quote '" + std::string(1, c) + "'"};
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string expanded_value(std::string_view value, std::string_view home, std::string_view root,
                           std::string_view zib) {
  std::string text;
  // One pass over `value` alone: inserted text is not scanned again, so a home whose path holds
  // "[ROOT]" stays as it is.
  for (std::size_t at = 0; at < value.size();) {
    const std::string_view rest = value.substr(at);
    // Passing the bracket together with its backslash leaves "\[HOME]" as the literal "[HOME]". A
    // backslash before anything else is kept.
    if (rest.starts_with("\\[")) {
      text += '[';
      at += 2;
    } else if (rest.starts_with("[HOME]")) {
      text += home;
      at += 6;
    } else if (rest.starts_with("[ROOT]")) {
      text += root;
      at += 6;
    } else if (rest.starts_with("[ZIB]")) {
      text += zib;
      at += 5;
    } else {
      text += value[at++];
    }
  }
  return text;
}

Result<ExpectedLine, std::string> read_expected_line(std::string_view written) {
  ExpectedLine line;
  line.written = std::string(written);
  std::string_view text = written;
  // The order matters: " (esc)" must come last for both suffixes to count. In "a (esc) (no-eol)"
  // the " (esc)" stays part of the text and no escapes are read.
  const bool escaped = strip_suffix(text, kEscSuffix);
  line.no_eol = strip_suffix(text, kNoEolSuffix);
  // With either suffix the dots are plain text, so "... (esc)" expects a line of three dots.
  if (!escaped && !line.no_eol && text == kAnyLines) {
    line.any_lines = true;
    line.shown = kAnyLines;
    return line;
  }
  // Inside the path that follows [HOME], [ROOT] or [ZIB]: each "/" is a separator of any form.
  bool in_path = false;
  for (std::size_t at = 0; at < text.size();) {
    // Escapes are read before patterns are looked for, so "\[HOME]" in an escaped line yields
    // text: the bracket is consumed here and "HOME]" matches no pattern.
    if (escaped && text[at] == '\\') {
      auto escape = read_escape(text.substr(at));
      if (!escape) return Err{std::move(escape.error())};
      add_text(line.pieces, std::string_view(&escape->first, 1));
      line.shown += escape->first;
      at += escape->second;
      continue;
    }
    bool pattern = false;
    for (const PatternName& name : kPatternNames) {
      if (text.substr(at).starts_with(name.text)) {
        line.pieces.push_back(Piece{name.kind, {}});
        line.shown += name.text;
        at += name.text.size();
        pattern = true;
        // The three folder patterns start a path and [..] ends one, as what it matched is unknown.
        // [EXE] changes nothing, since it can stand within a path or outside one.
        if (name.kind != PieceKind::Exe) {
          in_path = name.kind != PieceKind::AnyText;
        }
        break;
      }
    }
    if (pattern) continue;
    const char c = text[at];
    // A blank or a quote ends the path: in "[HOME]/a b/c" the first slash becomes a Separator and
    // the second stays text.
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') in_path = false;
    if (in_path && c == '/') {
      line.pieces.push_back(Piece{PieceKind::Separator, {}});
      line.shown += c;
      ++at;
      continue;
    }
    add_text(line.pieces, text.substr(at, 1));
    line.shown += text[at];
    ++at;
  }
  return line;
}

}  // namespace gz::golden::case_files
