// Comparing outputs with expected lines, and writing output lines the way a case file reads them.
#include "tests/case_files/case_matcher.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/line_diff.hpp"
#include "common/output_cut.hpp"
#include "common/utf8.hpp"
#include "common/visible_text.hpp"
#include "platform/system.hpp"
#include "tests/case_files/case_syntax.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/run_transcript.hpp"

namespace gz::golden::case_files {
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
    case PieceKind::Separator:
      return redact.separator;
    default:
      return redact.exe;
  }
}

// What ends the path after a redaction.
bool ends_path(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'';
}

// Work is looked at against the clock after this many units (about a few tens of microseconds).
constexpr std::size_t kUnitsBetweenLooks = std::size_t{1} << 16U;

enum class Verdict : std::uint8_t { No, Yes, Stopped };

// Reused buffers of the matching of pieces, so that a line compared many times allocates once.
struct PieceScratch {
  std::vector<char> after;
  std::vector<char> here;
};

// Whether the pieces match the whole text: for each piece from the last, the positions from which
// the rest of the line matches, so that a line costs at most its pieces times its length.
Verdict pieces_match(const std::vector<Piece>& pieces, std::string_view text,
                     const Redactions& redact, PieceScratch& scratch, MatchBudget& budget) {
  if (pieces.empty()) return text.empty() ? Verdict::Yes : Verdict::No;
  if (pieces.size() == 1 && pieces.front().kind == PieceKind::Text) {
    return text == pieces.front().text ? Verdict::Yes : Verdict::No;
  }
  const std::size_t size = text.size();
  std::vector<char>& after = scratch.after;  // the rest matches from here, for the pieces after
  std::vector<char>& here = scratch.here;
  after.assign(size + 1, 0);
  after[size] = 1;
  here.assign(size + 1, 0);
  for (std::size_t piece = pieces.size(); piece-- > 0;) {
    if (!budget.spend(size + 1)) return Verdict::Stopped;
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
  return after[0] != 0 ? Verdict::Yes : Verdict::No;
}

// An expected line made ready to be compared with many output lines. When each redaction in it
// has one form (every system's [EXE], and [HOME], [ROOT], [ZIB] where a path has one form), it is
// the texts between its [..]s, matched by finding each text at its first place after the one
// before: for patterns of text and [..] alone the first place is as good as any later one.
struct PreparedLine {
  const ExpectedLine* line = nullptr;
  bool by_texts = false;
  std::vector<std::string> texts;  // by_texts: the text before the first [..], between, after
  std::size_t text_hash = 0;       // by_texts without [..]: the hash of its one text
};

PreparedLine prepare_line(const ExpectedLine& expected, const Redactions& redact) {
  PreparedLine prepared;
  prepared.line = &expected;
  prepared.by_texts = true;
  prepared.texts.emplace_back();
  for (const Piece& piece : expected.pieces) {
    if (piece.kind == PieceKind::Text) {
      prepared.texts.back() += piece.text;
    } else if (piece.kind == PieceKind::AnyText) {
      // [..][..] takes what [..] takes: the texts between them are not empty.
      if (prepared.texts.size() == 1 || !prepared.texts.back().empty()) {
        prepared.texts.emplace_back();
      }
    } else if (const auto& forms = alternatives(piece.kind, redact); forms.size() == 1) {
      prepared.texts.back() += forms.front();
    } else {
      prepared.by_texts = false;
      prepared.texts.clear();
      return prepared;
    }
  }
  if (prepared.texts.size() == 1) {
    prepared.text_hash = std::hash<std::string_view>{}(prepared.texts[0]);
  }
  return prepared;
}

Verdict texts_match(const std::vector<std::string>& texts, std::string_view text,
                    MatchBudget& budget) {
  if (texts.size() == 1) return text == texts.front() ? Verdict::Yes : Verdict::No;
  if (!budget.spend(text.size() + 1)) return Verdict::Stopped;
  const std::string& first = texts.front();
  const std::string& last = texts.back();
  if (text.size() < first.size() + last.size() || !text.starts_with(first) ||
      !text.ends_with(last)) {
    return Verdict::No;
  }
  const std::string_view middle =
      text.substr(first.size(), text.size() - first.size() - last.size());
  std::size_t at = 0;
  for (std::size_t k = 1; k + 1 < texts.size(); ++k) {
    if (texts[k].empty()) continue;
    const std::size_t found = middle.find(texts[k], at);
    if (found == std::string_view::npos) return Verdict::No;
    at = found + texts[k].size();
  }
  return Verdict::Yes;
}

Verdict prepared_matches(const PreparedLine& prepared, const OutputLine& line,
                         const Redactions& redact, PieceScratch& scratch, MatchBudget& budget) {
  if (prepared.line->any_lines) return Verdict::Yes;
  if (prepared.line->no_eol != line.no_eol) return Verdict::No;
  if (prepared.by_texts) return texts_match(prepared.texts, line.text, budget);
  return pieces_match(prepared.line->pieces, line.text, redact, scratch, budget);
}

// What a line is compared as: equal keys, equal verdicts against every output line.
std::string line_key(const ExpectedLine& line) {
  std::string key(1, line.no_eol ? '1' : '0');
  for (const Piece& piece : line.pieces) {
    key += static_cast<char>('a' + static_cast<int>(piece.kind));
    key += std::to_string(piece.text.size());
    key += ':';
    key += piece.text;
  }
  return key;
}

// The lines of a block in classes of lines that compare alike, each class prepared once.
struct LineClasses {
  std::vector<PreparedLine> prepared;
  std::vector<std::uint32_t> of_line;  // the class of each expected line ("..." lines: none used)
};

LineClasses line_classes(const std::vector<ExpectedLine>& expected, const Redactions& redact) {
  LineClasses classes;
  std::unordered_map<std::string, std::uint32_t> by_key;
  classes.of_line.resize(expected.size(), 0);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].any_lines) continue;
    const auto [found, added] =
        by_key.try_emplace(line_key(expected[i]), static_cast<std::uint32_t>(by_key.size()));
    if (added) classes.prepared.push_back(prepare_line(expected[i], redact));
    classes.of_line[i] = found->second;
  }
  return classes;
}

using Word = std::uint64_t;
constexpr std::size_t kWordBits = 64;

void shift_left_by_one(const std::vector<Word>& from, std::vector<Word>& to) {
  Word carry = 0;
  for (std::size_t w = 0; w < from.size(); ++w) {
    to[w] = (from[w] << 1U) | carry;
    carry = from[w] >> (kWordBits - 1);
  }
}

std::size_t highest_bit(const std::vector<Word>& bits) {
  for (std::size_t w = bits.size(); w-- > 0;) {
    if (bits[w] != 0) {
      return w * kWordBits + (kWordBits - 1 - static_cast<std::size_t>(std::countl_zero(bits[w])));
    }
  }
  return 0;
}

// How a block's match went: the verdict, and where it failed.
struct BlockMatch {
  Verdict verdict = Verdict::Yes;
  std::size_t first_expected = 0;  // the furthest expected line reached, or the block's size
  std::size_t first_output = 0;    // the output line no state of the match survived, or the count
};

// The block against the lines, as a set of the places in the block that the lines so far can
// reach (place p: the block's first p lines are matched), one output line at a time: a place
// before an expected line moves on when the line matches it, a place before "..." stays, and a
// place before "..." also reaches the place after it. So the block costs at most its lines times
// the output's in line comparisons, each line compared with each class of equal expected lines
// once at most, whatever the "..."s; "..."s in a row are one.
BlockMatch match_block(const std::vector<ExpectedLine>& expected,
                       const std::vector<OutputLine>& lines, const Redactions& redact,
                       MatchBudget& budget) {
  std::vector<std::size_t> original;  // each place's expected line
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].any_lines && !original.empty() && expected[original.back()].any_lines) {
      continue;
    }
    original.push_back(i);
  }
  const std::size_t places = original.size() + 1;  // the last: the whole block matched
  const std::size_t words = (places + kWordBits - 1) / kWordBits;
  const LineClasses classes = line_classes(expected, redact);
  std::vector<Word> any(words, 0);
  for (std::size_t p = 0; p + 1 < places; ++p) {
    if (expected[original[p]].any_lines) any[p / kWordBits] |= Word{1} << (p % kWordBits);
  }
  // With few classes, each output line is compared with each class whose places are reached,
  // through a mask of its places; with many, each reached place is looked at.
  const std::size_t class_count = classes.prepared.size();
  const bool by_masks = class_count * words <= places;
  std::vector<Word> masks;
  if (by_masks) {
    masks.assign(class_count * words, 0);
    for (std::size_t p = 0; p + 1 < places; ++p) {
      if (expected[original[p]].any_lines) continue;
      masks[classes.of_line[original[p]] * words + p / kWordBits] |= Word{1} << (p % kWordBits);
    }
  }
  std::vector<std::uint32_t> place_class(places, 0);
  for (std::size_t p = 0; p + 1 < places; ++p) place_class[p] = classes.of_line[original[p]];
  std::vector<std::uint32_t> seen(class_count, 0);  // the output line (from 1) a verdict is of
  std::vector<char> verdicts(class_count, 0);
  PieceScratch scratch;

  std::vector<Word> reached(words, 0);
  std::vector<Word> moved(words, 0);
  std::vector<Word> shifted(words, 0);
  const auto close = [&](std::vector<Word>& bits) {
    // A place before "..." reaches the place after it ("..."s in a row are one).
    for (std::size_t w = 0; w < words; ++w) moved[w] = bits[w] & any[w];
    shift_left_by_one(moved, shifted);
    for (std::size_t w = 0; w < words; ++w) bits[w] |= shifted[w];
  };
  reached[0] = 1;
  close(reached);
  BlockMatch result;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (!budget.spend(words + 1)) return BlockMatch{Verdict::Stopped, 0, 0};
    std::fill(moved.begin(), moved.end(), 0);
    if (by_masks) {
      for (std::size_t c = 0; c < class_count; ++c) {
        const Word* mask = &masks[c * words];
        bool touched = false;
        for (std::size_t w = 0; w < words && !touched; ++w) touched = (reached[w] & mask[w]) != 0;
        if (!touched) continue;
        const Verdict v = prepared_matches(classes.prepared[c], lines[j], redact, scratch, budget);
        if (v == Verdict::Stopped) return BlockMatch{Verdict::Stopped, 0, 0};
        if (v == Verdict::No) continue;
        for (std::size_t w = 0; w < words; ++w) moved[w] |= reached[w] & mask[w];
      }
    } else {
      const auto stamp = static_cast<std::uint32_t>(j + 1);
      for (std::size_t w = 0; w < words; ++w) {
        for (Word bits = reached[w] & ~any[w]; bits != 0; bits &= bits - 1) {
          const std::size_t p = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
          if (p + 1 >= places) break;  // the whole block matched: nothing moves on from there
          const std::uint32_t c = place_class[p];
          if (seen[c] != stamp) {
            const Verdict v =
                prepared_matches(classes.prepared[c], lines[j], redact, scratch, budget);
            if (v == Verdict::Stopped) return BlockMatch{Verdict::Stopped, 0, 0};
            seen[c] = stamp;
            verdicts[c] = v == Verdict::Yes ? 1 : 0;
          }
          if (verdicts[c] != 0) moved[w] |= Word{1} << (p % kWordBits);
        }
      }
    }
    shift_left_by_one(moved, shifted);
    bool alive = false;
    for (std::size_t w = 0; w < words; ++w) {
      shifted[w] |= reached[w] & any[w];  // a "..." takes the line
      alive = alive || shifted[w] != 0;
    }
    if (!alive) {
      const std::size_t furthest = highest_bit(reached);
      return BlockMatch{Verdict::No, furthest + 1 >= places ? expected.size() : original[furthest],
                        j};
    }
    std::swap(reached, shifted);
    close(reached);
  }
  const std::size_t last = places - 1;
  if ((reached[last / kWordBits] >> (last % kWordBits) & 1U) != 0) return result;
  return BlockMatch{Verdict::No, original[highest_bit(reached)], lines.size()};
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
  // In the path after a redaction, each separator of another form is written as "/", which
  // matches every form: what is blessed on one system passes on the other.
  bool in_path = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) {
      return text.substr(at).starts_with(value.first);
    });
    if (found != values.end()) {
      pieces.push_back(Piece{found->second, {}});
      at += found->first.size();
      in_path = true;
      continue;
    }
    if (pieces.empty() || pieces.back().kind != PieceKind::Text) pieces.push_back(Piece{});
    const char c = text[at++];
    if (ends_path(c)) in_path = false;
    const bool other_separator = in_path && c != '/' &&
                                 std::find(redact.separator.begin(), redact.separator.end(),
                                           std::string(1, c)) != redact.separator.end();
    pieces.back().text += other_separator ? '/' : c;
  }
  return pieces;
}

// The alignment's scores are in units of kScoreUnit; how much a replacing line is like the line
// it replaces adds less than one.
constexpr std::uint32_t kScoreUnit = 64;
constexpr std::uint8_t kUnknownLikeness = 0xFF;
// The bytes of each end that likeness looks at.
constexpr std::size_t kLikenessSpan = 32;

// How much `output` is like `expected` (as shown): the bytes that their starts and their ends
// share, up to kLikenessSpan at each end, against the longer line's length, as a part of
// kScoreUnit - 1 (so less than a unit).
std::uint32_t line_likeness(std::string_view expected, std::string_view output) {
  const std::size_t longer = std::max(expected.size(), output.size());
  if (longer == 0) return kScoreUnit - 1;
  const std::size_t shorter = std::min(expected.size(), output.size());
  std::size_t start = 0;
  while (start < shorter && start < kLikenessSpan && expected[start] == output[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && end < kLikenessSpan &&
         expected[expected.size() - 1 - end] == output[output.size() - 1 - end]) {
    ++end;
  }
  const std::size_t counted = std::min(longer, 2 * kLikenessSpan);
  return static_cast<std::uint32_t>((kScoreUnit - 1) * std::min(start + end, counted) / counted);
}

bool starts_pattern(std::string_view text) {
  for (const PatternName& name : kPatternNames) {
    if (text.starts_with(name.text)) return true;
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
  for (const PatternName& name : kPatternNames) {
    if (text.find(name.text) != std::string_view::npos) return true;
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
  if (std::filesystem::path::preferred_separator != '/') {
    redact.separator.push_back(
        std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)));
  }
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

bool MatchBudget::spend(std::size_t units) {
  if (stopped_) return false;
  if (units > left_) {
    stopped_ = true;
    return false;
  }
  left_ -= units;
  since_look_ += units;
  if (deadline_ && since_look_ >= kUnitsBetweenLooks) {
    since_look_ = 0;
    if (Clock::now() >= *deadline_) {
      out_of_time_ = true;
      stopped_ = true;
      return false;
    }
  }
  return true;
}

bool line_matches(const ExpectedLine& expected, const OutputLine& line, const Redactions& redact) {
  PieceScratch scratch;
  MatchBudget budget;
  return prepared_matches(prepare_line(expected, redact), line, redact, scratch, budget) ==
         Verdict::Yes;
}

bool lines_match(const std::vector<ExpectedLine>& expected, const std::vector<OutputLine>& lines,
                 const Redactions& redact) {
  MatchBudget budget;
  return match_block(expected, lines, redact, budget).verdict == Verdict::Yes;
}

std::string shown_in_report(std::string_view shown) {
  const std::string_view head = output_head(shown);
  if (head.size() == shown.size()) return std::string(shown);
  std::string cut(head);
  cut += ' ';
  cut += cut_note(head.size(), shown.size());
  return cut;
}

namespace {

// Appends a line as a diff shows it (shown_in_report), with a line feed unless it is the last line
// of an output that has none.
void add_diff_line(std::string& text, std::string_view shown, bool no_eol) {
  text += shown_in_report(shown);
  if (!no_eol) text += '\n';
}

}  // namespace

// The pieces as an escaped line writes them: patterns by their names, text through
// visible_text, and the "[" of text that would read as a pattern as "\\[" (cut before each such
// "[", which is ASCII, so that no sequence is split).
namespace {
std::string escaped_pieces(const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& piece : pieces) {
    if (piece.kind != PieceKind::Text) {
      text += pattern_name(piece.kind);
      continue;
    }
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
  return text;
}
}  // namespace

std::string diff_shown(const std::vector<Piece>& pieces) {
  std::string text = escaped_pieces(pieces);
  // Spaces at the end, which a reader would not see.
  std::size_t spaces = 0;
  while (spaces < text.size() && text[text.size() - 1 - spaces] == ' ') ++spaces;
  text.resize(text.size() - spaces);
  for (std::size_t i = 0; i < spaces; ++i) text += "\\x20";
  return text;
}

std::string diff_shown(const ExpectedLine& line) {
  if (line.any_lines) return std::string(kAnyLines);
  return diff_shown(line.pieces);
}

std::string diff_shown(const OutputLine& line, const Redactions& redact) {
  return diff_shown(redacted_pieces(line.text, redact));
}

std::string shown_line(const OutputLine& line, const Redactions& redact) {
  std::string text;
  for (const Piece& piece : redacted_pieces(line.text, redact)) {
    text += piece.kind == PieceKind::Text ? std::string_view(piece.text) : pattern_name(piece.kind);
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
        piece.kind == PieceKind::Text ? std::string_view(piece.text) : pattern_name(piece.kind);
  }
  if (!line.no_eol && plain == kAnyLines) escape = true;
  if (plain.ends_with(kEscSuffix) || plain.ends_with(kNoEolSuffix)) escape = true;
  if (!escape) {
    if (line.no_eol) plain += kNoEolSuffix;
    return plain;
  }
  // An escaped line: backslashes and control bytes as visible_text writes them, the "[" of text
  // that reads as a pattern as "\[", and the "(" of a last " (no-eol)" as "\x28".
  std::string text = escaped_pieces(pieces);
  if (text.ends_with(kNoEolSuffix)) {
    const std::size_t open = text.rfind('(');
    text.replace(open, 1, "\\x28");
  }
  if (line.no_eol) text += kNoEolSuffix;
  text += kEscSuffix;
  return text;
}

BlockComparison compare_block(const WholeOutput& block, const std::vector<OutputLine>& lines,
                              const Redactions& redact,
                              std::optional<MatchBudget::Clock::time_point> deadline) {
  BlockComparison result;
  const std::vector<ExpectedLine>& expected = block.lines;
  MatchBudget match_budget(deadline);
  const BlockMatch match = match_block(expected, lines, redact, match_budget);
  if (match.verdict == Verdict::Stopped) {
    result.matches = false;
    result.out_of_time = true;
    return result;
  }
  result.matches = match.verdict == Verdict::Yes;
  const std::size_t n = expected.size();
  const std::size_t m = lines.size();
  for (const ExpectedLine& line : expected) {
    add_diff_line(result.expected_shown, diff_shown(line), line.no_eol);
  }

  // The alignment that keeps the most of what is written: best[i][j] scores expected[i..] against
  // lines[j..]; a matched line counts 3, an expected line that an output line replaces 2, a line
  // that a "..." takes 1, a dropped or new line 0 (each in units of kScoreUnit). So a changed line
  // is rewritten in its place rather than left to a "..." nearby; and among the output lines
  // that could replace it (inside a "..." region, any of several), the most like it does, by the
  // bytes their starts and ends share (a part of a unit, less than a unit in all). Each class of
  // equal expected lines is compared with each output line once at most, a line without [..] by its
  // hash first; past the bound of its work the block is not aligned.
  enum class Move : std::uint8_t { Match, Replace, TakeByAny, LeaveAny, Drop, New };
  constexpr std::size_t kMostCells = std::size_t{1} << 22;
  constexpr std::size_t kMostAlignmentWork = std::size_t{1} << 27;
  std::vector<Move> moves;
  bool aligned = false;
  if (!result.matches && (n + 1) * (m + 1) <= kMostCells) {
    MatchBudget budget(deadline, kMostAlignmentWork);
    const LineClasses classes = line_classes(expected, redact);
    const std::size_t class_count = classes.prepared.size();
    std::vector<std::int8_t> known(class_count * m, -1);
    std::vector<std::size_t> hashes;
    if (std::any_of(classes.prepared.begin(), classes.prepared.end(),
                    [](const PreparedLine& p) { return p.by_texts && p.texts.size() == 1; })) {
      hashes.reserve(m);
      for (const OutputLine& line : lines) {
        hashes.push_back(std::hash<std::string_view>{}(line.text));
      }
    }
    PieceScratch scratch;
    std::vector<std::uint8_t> likeness(class_count * m, kUnknownLikeness);
    const auto like_at = [&](std::size_t i, std::size_t j) -> std::uint32_t {
      const std::uint32_t c = classes.of_line[i];
      std::uint8_t& like = likeness[c * m + j];
      if (like == kUnknownLikeness) {
        like = static_cast<std::uint8_t>(
            line_likeness(classes.prepared[c].line->shown, lines[j].text));
      }
      return like;
    };
    const auto matches_at = [&](std::size_t i, std::size_t j) {
      const std::uint32_t c = classes.of_line[i];
      std::int8_t& verdict = known[c * m + j];
      if (verdict < 0) {
        const PreparedLine& prepared = classes.prepared[c];
        if (prepared.by_texts && prepared.texts.size() == 1 && !budget.stopped()) {
          verdict = budget.spend(1) && prepared.line->no_eol == lines[j].no_eol &&
                            prepared.text_hash == hashes[j] && prepared.texts[0] == lines[j].text
                        ? 1
                        : 0;
        } else {
          verdict =
              prepared_matches(prepared, lines[j], redact, scratch, budget) == Verdict::Yes ? 1 : 0;
        }
      }
      return verdict == 1;
    };
    std::vector<std::uint32_t> best((n + 1) * (m + 1), 0);
    moves.assign((n + 1) * (m + 1), Move::New);
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n + 1; i-- > 0 && !budget.stopped();) {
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
            if (j < m) consider(best[at(i, j + 1)] + kScoreUnit, Move::TakeByAny);
          } else {
            consider(best[at(i + 1, j)], Move::Drop);
            if (j < m) {
              if (matches_at(i, j)) {
                consider(best[at(i + 1, j + 1)] + 3 * kScoreUnit, Move::Match);
              } else {
                consider(best[at(i + 1, j + 1)] + 2 * kScoreUnit + like_at(i, j), Move::Replace);
              }
            }
          }
        }
        best[at(i, j)] = score;
        moves[at(i, j)] = move;
      }
    }
    if (budget.out_of_time()) {
      result.out_of_time = true;
      return result;
    }
    aligned = !budget.stopped();
    std::size_t i = 0;
    std::size_t j = 0;
    bool any_taken = false;
    while (aligned && (i < n || j < m)) {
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
  }
  if (result.matches) {
    for (const ExpectedLine& line : expected) result.blessed.push_back(line.written);
  } else if (!aligned) {
    result.aligned = false;
    result.first_expected = match.first_expected;
    result.first_output = match.first_output;
    // The whole output, but for each expected line (in order) that still matches the next output
    // line, which stays as written: a pattern line is not lost for the size of its block.
    std::size_t next = 0;
    for (const OutputLine& line : lines) {
      while (next < n && expected[next].any_lines) ++next;
      if (next < n && line_matches(expected[next], line, redact)) {
        result.blessed.push_back(expected[next].written);
        ++next;
      } else {
        result.blessed.push_back(blessed_line(line, redact));
      }
    }
    if (match.first_expected < n) result.mismatch_line = expected[match.first_expected].line;
  }
  if (!result.matches && result.mismatch_line == 0) result.mismatch_line = block.line;

  for (const std::string& written : result.blessed) {
    auto read = read_expected_line(written);
    if (!read) continue;  // blessing writes only lines it can read back
    add_diff_line(result.blessed_shown, diff_shown(*read), read->no_eol);
  }
  return result;
}

namespace {

// The lines shown before and after the first mismatch of a block too large to align.
constexpr std::size_t kMismatchContext = 3;

// The first mismatch of a block too large to align, with the lines around it on both sides.
std::string first_mismatch_diff(const WholeOutput& block, const std::vector<OutputLine>& lines,
                                const BlockComparison& comparison, const Redactions& redact) {
  const auto window = [](std::size_t at, std::size_t size) {
    const std::size_t begin = at > kMismatchContext ? at - kMismatchContext : 0;
    return std::pair{begin, std::min(size, at + kMismatchContext + 1)};
  };
  const auto [e_begin, e_end] = window(comparison.first_expected, block.lines.size());
  const auto [o_begin, o_end] = window(comparison.first_output, lines.size());
  std::string expected;
  for (std::size_t i = e_begin; i < e_end; ++i) {
    add_diff_line(expected, diff_shown(block.lines[i]), block.lines[i].no_eol);
  }
  std::string actual;
  for (std::size_t j = o_begin; j < o_end; ++j) {
    add_diff_line(actual, diff_shown(lines[j], redact), lines[j].no_eol);
  }
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string text = "(";
  text += std::to_string(block.lines.size());
  text += " expected lines against ";
  text += std::to_string(lines.size());
  text += " output lines are too many to align: the first mismatch, with the lines around it)\n";
  text += unified_diff(expected, actual, "expected", "actual", kMismatchContext, e_begin + 1,
                       o_begin + 1, true);
  return text;
}

}  // namespace

std::string mismatch_text(std::string_view name, const WholeOutput& block, std::string_view text,
                          const std::vector<OutputLine>& lines, const BlockComparison& comparison,
                          const Redactions& redact) {
  std::string report = std::string(name) + " differs (line " + std::to_string(block.line) +
                       "), expected lines against the output, redacted:\n";
  if (!comparison.aligned) return report + first_mismatch_diff(block, lines, comparison, redact);
  const std::string_view quoted = quoted_part(text);
  std::string shown_after = comparison.blessed_shown;
  if (quoted.size() != text.size()) {
    // A cut output is diffed as far as it is quoted.
    shown_after.clear();
    for (const OutputLine& line : output_lines(quoted)) {
      add_diff_line(shown_after, diff_shown(line, redact), line.no_eol);
    }
  }
  report +=
      unified_diff(comparison.expected_shown, shown_after, "expected", "actual", 3, 1, 1, true);
  report += quoted_cut_note(text);
  return report;
}

std::string_view quoted_part(std::string_view output) {
  if (output.size() <= kTranscriptOutputLimit) return output;
  const std::string_view start = output.substr(0, kTranscriptOutputLimit);
  const std::size_t last = start.rfind('\n');
  return last == std::string_view::npos ? start : start.substr(0, last + 1);
}

std::string quoted_cut_note(std::string_view output) {
  if (output.size() <= kTranscriptOutputLimit) return {};
  return cut_note(kTranscriptOutputLimit, output.size()) + "\n";
}

}  // namespace gz::golden::case_files
