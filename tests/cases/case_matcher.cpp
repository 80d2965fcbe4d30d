// Comparing outputs with expected lines, and writing output lines the way a case file reads them.
#include "tests/cases/case_matcher.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/utf8.hpp"
#include "common/visible_text.hpp"
#include "platform/system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::golden::cases {
namespace {

// Both forms of a path, the system's and with forward slashes, each once.
std::vector<std::string> path_forms(const std::filesystem::path& path) {
  std::vector<std::string> forms{platform::path_text(path)};
  const std::string slashes = slash_text(path);
  if (slashes != forms.front()) forms.push_back(slashes);
  return forms;
}

const std::vector<std::string>& alternatives(PieceKind kind, const Redactions& redact) {
  switch (kind) {
    case PieceKind::Home:
      return redact.home;
    case PieceKind::Root:
      return redact.root;
    case PieceKind::Zib:
      return redact.zib;
    default:
      return redact.exe;
  }
}

// Whether the pieces match the whole text: for each piece from the last, the positions from which
// the rest of the line matches, so that a line costs at most its pieces times its length.
bool pieces_match(const std::vector<Piece>& pieces, std::string_view text,
                  const Redactions& redact) {
  if (pieces.empty()) return text.empty();
  if (pieces.size() == 1 && pieces.front().kind == PieceKind::Text) {
    return text == pieces.front().text;
  }
  const std::size_t size = text.size();
  std::vector<char> after(size + 1, 0);  // the rest matches from here, for the pieces after
  after[size] = 1;
  std::vector<char> here(size + 1, 0);
  for (std::size_t piece = pieces.size(); piece-- > 0;) {
    const Piece& p = pieces[piece];
    for (std::size_t at = size + 1; at-- > 0;) {
      const std::string_view rest = text.substr(at);
      bool ok = false;
      switch (p.kind) {
        case PieceKind::Text:
          ok = rest.starts_with(p.text) && after[at + p.text.size()] != 0;
          break;
        case PieceKind::AnyText:
          ok = after[at] != 0 || (at < size && here[at + 1] != 0);
          break;
        default:
          for (const std::string& form : alternatives(p.kind, redact)) {
            if (rest.starts_with(form) && after[at + form.size()] != 0) ok = true;
          }
          break;
      }
      here[at] = ok ? 1 : 0;
    }
    std::swap(after, here);
  }
  return after[0] != 0;
}

// The line cut into literal text and the redactions found in it, longest value first.
std::vector<Piece> redacted_pieces(std::string_view text, const Redactions& redact) {
  // Each value with its place in the order of preference, which breaks a tie of lengths: a plain
  // sort, since the standard library's stable sort calls a function that newer compilers warn of.
  struct Value {
    std::string_view first;
    PieceKind second;
    std::size_t place;
  };
  std::vector<Value> values;
  for (const auto kind : {PieceKind::Home, PieceKind::Root, PieceKind::Zib}) {
    for (const std::string& form : alternatives(kind, redact)) {
      if (!form.empty()) values.push_back(Value{form, kind, values.size()});
    }
  }
  std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) {
    return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.place < b.place;
  });
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) {
      return text.substr(at).starts_with(value.first);
    });
    if (found != values.end()) {
      pieces.push_back(Piece{found->second, {}});
      at += found->first.size();
      continue;
    }
    if (pieces.empty() || pieces.back().kind != PieceKind::Text) pieces.push_back(Piece{});
    pieces.back().text += text[at++];
  }
  return pieces;
}

std::string_view pattern_text(PieceKind kind) {
  switch (kind) {
    case PieceKind::AnyText:
      return "[..]";
    case PieceKind::Home:
      return "[HOME]";
    case PieceKind::Root:
      return "[ROOT]";
    case PieceKind::Zib:
      return "[ZIB]";
    case PieceKind::Exe:
      return "[EXE]";
    default:
      return {};
  }
}

bool starts_pattern(std::string_view text) {
  for (const auto kind :
       {PieceKind::AnyText, PieceKind::Home, PieceKind::Root, PieceKind::Zib, PieceKind::Exe}) {
    if (text.starts_with(pattern_text(kind))) return true;
  }
  return false;
}

// Whether the text holds bytes that a plain line cannot show: control bytes, invalid UTF-8.
bool hides_bytes(std::string_view text) {
  std::string doubled;
  for (const char c : text) {
    doubled += c;
    if (c == '\\') doubled += c;
  }
  return visible_text(text) != doubled;
}

bool reads_as_pattern(std::string_view text) {
  for (const auto kind :
       {PieceKind::AnyText, PieceKind::Home, PieceKind::Root, PieceKind::Zib, PieceKind::Exe}) {
    if (text.find(pattern_text(kind)) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

Redactions redactions_for(const std::filesystem::path& home) {
  Redactions redact;
  redact.home = path_forms(home);
  redact.root = path_forms(suite_root());
  redact.zib = path_forms(zib_binary());
  redact.exe = {std::string(platform::executable_suffix())};
  return redact;
}

std::string normalized_output(std::string_view bytes, bool binary) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (!binary && bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') continue;
    text += bytes[at];
  }
  return text;
}

std::vector<OutputLine> output_lines(std::string_view text) {
  std::vector<OutputLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(OutputLine{text.substr(at), true});
      break;
    }
    lines.push_back(OutputLine{text.substr(at, end - at), false});
    at = end + 1;
  }
  return lines;
}

bool line_matches(const ExpectedLine& expected, const OutputLine& line, const Redactions& redact) {
  if (expected.any_lines) return true;
  if (expected.no_eol != line.no_eol) return false;
  return pieces_match(expected.pieces, line.text, redact);
}

bool lines_match(const std::vector<ExpectedLine>& expected, const std::vector<OutputLine>& lines,
                 const Redactions& redact) {
  // Glob matching with "..." as the star: on a mismatch, the last "..." takes one line more.
  std::size_t e = 0;
  std::size_t l = 0;
  std::optional<std::size_t> star;
  std::size_t star_lines = 0;
  while (l < lines.size()) {
    if (e < expected.size() && expected[e].any_lines) {
      star = e++;
      star_lines = l;
    } else if (e < expected.size() && line_matches(expected[e], lines[l], redact)) {
      ++e;
      ++l;
    } else if (star) {
      e = *star + 1;
      l = ++star_lines;
    } else {
      return false;
    }
  }
  while (e < expected.size() && expected[e].any_lines) ++e;
  return e == expected.size();
}

std::string shown_line(const OutputLine& line, const Redactions& redact) {
  std::string text;
  for (const Piece& piece : redacted_pieces(line.text, redact)) {
    text += piece.kind == PieceKind::Text ? std::string_view(piece.text) : pattern_text(piece.kind);
  }
  return text;
}

std::string blessed_line(const OutputLine& line, const Redactions& redact) {
  const std::vector<Piece> pieces = redacted_pieces(line.text, redact);
  bool escape = false;
  for (const Piece& piece : pieces) {
    if (piece.kind == PieceKind::Text &&
        (reads_as_pattern(piece.text) || hides_bytes(piece.text))) {
      escape = true;
    }
  }
  std::string plain;
  for (const Piece& piece : pieces) {
    plain +=
        piece.kind == PieceKind::Text ? std::string_view(piece.text) : pattern_text(piece.kind);
  }
  if (!line.no_eol && plain == "...") escape = true;
  if (plain.ends_with(" (esc)") || plain.ends_with(" (no-eol)")) escape = true;
  if (!escape) return line.no_eol ? plain + " (no-eol)" : plain;
  // An escaped line: backslashes and control bytes as visible_text writes them, the "[" of text
  // that reads as a pattern as "\[", and the "(" of a last " (no-eol)" as "\x28".
  std::string text;
  for (const Piece& piece : pieces) {
    if (piece.kind != PieceKind::Text) {
      text += pattern_text(piece.kind);
      continue;
    }
    // Cut before each "[" that starts a pattern's name (ASCII, so no sequence is split).
    const std::string_view raw = piece.text;
    std::size_t at = 0;
    for (std::size_t open = raw.find('['); open != std::string_view::npos;
         open = raw.find('[', open + 1)) {
      if (!starts_pattern(raw.substr(open))) continue;
      text += visible_text(raw.substr(at, open - at));
      text += "\\[";
      at = open + 1;
    }
    text += visible_text(raw.substr(at));
  }
  if (text.ends_with(" (no-eol)")) {
    const std::size_t open = text.rfind('(');
    text.replace(open, 1, "\\x28");
  }
  if (line.no_eol) text += " (no-eol)";
  return text + " (esc)";
}

BlockComparison compare_block(const WholeOutput& block, const std::vector<OutputLine>& lines,
                              const Redactions& redact) {
  BlockComparison result;
  const std::vector<ExpectedLine>& expected = block.lines;
  result.matches = lines_match(expected, lines, redact);
  const std::size_t n = expected.size();
  const std::size_t m = lines.size();
  for (const ExpectedLine& line : expected) {
    result.expected_shown += line.shown;
    if (!line.no_eol) result.expected_shown += '\n';
  }

  // The alignment that keeps the most of what is written: best[i][j] scores expected[i..] against
  // lines[j..]; a matched line counts 3, an expected line that an output line replaces 2, a line
  // that a "..." takes 1, a dropped or new line 0. So a changed line is rewritten in its place
  // rather than left to a "..." nearby.
  enum class Move : std::uint8_t { Match, Replace, TakeByAny, LeaveAny, Drop, New };
  constexpr std::size_t kMostCells = std::size_t{1} << 22;
  std::vector<Move> moves;
  if (!result.matches && (n + 1) * (m + 1) <= kMostCells) {
    std::vector<std::uint32_t> best((n + 1) * (m + 1), 0);
    moves.assign((n + 1) * (m + 1), Move::New);
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n + 1; i-- > 0;) {
      for (std::size_t j = m + 1; j-- > 0;) {
        if (i == n && j == m) continue;
        std::uint32_t score = 0;
        Move move = Move::New;
        const auto consider = [&](std::uint32_t s, Move mv) {
          if (s > score || (s == score && move == Move::New && mv != Move::New)) {
            score = s;
            move = mv;
          }
        };
        if (j < m) consider(best[at(i, j + 1)], Move::New);
        if (i < n) {
          if (expected[i].any_lines) {
            consider(best[at(i + 1, j)], Move::LeaveAny);
            if (j < m) consider(best[at(i, j + 1)] + 1, Move::TakeByAny);
          } else {
            consider(best[at(i + 1, j)], Move::Drop);
            if (j < m) {
              if (line_matches(expected[i], lines[j], redact)) {
                consider(best[at(i + 1, j + 1)] + 3, Move::Match);
              } else {
                consider(best[at(i + 1, j + 1)] + 2, Move::Replace);
              }
            }
          }
        }
        best[at(i, j)] = score;
        moves[at(i, j)] = move;
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    bool any_taken = false;
    while (i < n || j < m) {
      const Move move = moves[at(i, j)];
      switch (move) {
        case Move::Match:
          result.blessed.push_back(expected[i].written);
          ++i;
          ++j;
          break;
        case Move::TakeByAny:
          if (!any_taken) result.blessed.push_back(expected[i].written);
          any_taken = true;
          ++j;
          break;
        case Move::LeaveAny:
          if (!any_taken) result.blessed.push_back(expected[i].written);
          any_taken = false;
          ++i;
          break;
        case Move::Replace:
          if (result.mismatch_line == 0) result.mismatch_line = expected[i].line;
          result.blessed.push_back(blessed_line(lines[j], redact));
          ++i;
          ++j;
          break;
        case Move::Drop:
          if (result.mismatch_line == 0) result.mismatch_line = expected[i].line;
          ++i;
          break;
        case Move::New:
          result.blessed.push_back(blessed_line(lines[j], redact));
          ++j;
          break;
      }
      if (move != Move::TakeByAny && move != Move::LeaveAny) any_taken = false;
    }
  } else if (!result.matches) {
    for (const OutputLine& line : lines) result.blessed.push_back(blessed_line(line, redact));
    if (n > 0) result.mismatch_line = expected.front().line;
  } else {
    for (const ExpectedLine& line : expected) result.blessed.push_back(line.written);
  }
  if (!result.matches && result.mismatch_line == 0) result.mismatch_line = block.line;

  for (const std::string& written : result.blessed) {
    auto read = read_expected_line(written);
    if (!read) continue;  // blessing writes only lines it can read back
    result.blessed_shown += read->shown;
    if (!read->no_eol) result.blessed_shown += '\n';
  }
  return result;
}

}  // namespace gz::golden::cases
