// Unified line diffs: a longest common subsequence of the lines between the same first and last
// lines, then hunks with their context.
#include "common/line_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/visible_text.hpp"

namespace gz {
namespace {

// Past this many cells the table costs too much; such a stretch shows as removed, then added.
constexpr std::size_t kMostTableCells = std::size_t{4} << 20U;

// Lines with their line feed, so that a last line without one differs from the same with one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

struct Edit {
  char mark;  // ' ', '-' or '+'
  std::size_t expected_line;
  std::size_t actual_line;
};

std::vector<std::size_t> hashes_of(const std::vector<std::string_view>& lines, std::size_t begin,
                                   std::size_t end) {
  std::vector<std::size_t> hashes;
  hashes.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    hashes.push_back(std::hash<std::string_view>{}(lines[i]));
  return hashes;
}

// The edits that turn a[a_begin, a_end) into b[b_begin, b_end).
void middle_edits(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                  std::size_t a_begin, std::size_t a_end, std::size_t b_begin, std::size_t b_end,
                  std::vector<Edit>& edits) {
  const std::size_t n = a_end - a_begin;
  const std::size_t m = b_end - b_begin;
  if (n == 0 || m == 0 || n * m > kMostTableCells) {
    for (std::size_t i = a_begin; i < a_end; ++i) edits.push_back({'-', i, b_begin});
    for (std::size_t j = b_begin; j < b_end; ++j) edits.push_back({'+', a_end, j});
    return;
  }
  // length[i][j]: the longest common subsequence of the lines from i and from j on. Below the cell
  // limit the shorter side has at most 2048 lines, so 16 bits hold every length.
  std::vector<std::uint16_t> length((n + 1) * (m + 1), 0);
  const auto cell = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
    return length[i * (m + 1) + j];
  };
  // Each pair of lines is compared by its hashes first, so that long lines cost their length
  // once, not once for each line they are compared with.
  const std::vector<std::size_t> a_hashes = hashes_of(a, a_begin, a_end);
  const std::vector<std::size_t> b_hashes = hashes_of(b, b_begin, b_end);
  const auto same = [&](std::size_t i, std::size_t j) {
    return a_hashes[i] == b_hashes[j] && a[a_begin + i] == b[b_begin + j];
  };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      cell(i, j) = same(i, j) ? static_cast<std::uint16_t>(cell(i + 1, j + 1) + 1)
                              : std::max(cell(i + 1, j), cell(i, j + 1));
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && same(i, j)) {
      edits.push_back({' ', a_begin + i, b_begin + j});
      ++i;
      ++j;
    } else if (j == m || (i < n && cell(i + 1, j) >= cell(i, j + 1))) {
      edits.push_back({'-', a_begin + i, b_begin + j});
      ++i;
    } else {
      edits.push_back({'+', a_begin + i, b_begin + j});
      ++j;
    }
  }
}

// `first` counts from 0 within the text, `base` is the number of the text's first line.
std::string range_text(std::size_t first, std::size_t count, std::size_t base) {
  // An empty range names the line before it.
  std::string text = std::to_string(count == 0 ? first + base - 1 : first + base);
  if (count != 1) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
    text += ',';
    text += std::to_string(count);
  }
  return text;
}

void append_line(std::string& out, char mark, std::string_view line, bool shown) {
  out += mark;
  const bool ended = !line.empty() && line.back() == '\n';
  const std::string_view text = ended ? line.substr(0, line.size() - 1) : line;
  if (shown) {
    out += text;
  } else {
    out += visible_text(text);
  }
  out += '\n';
  if (!ended) out += "\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_name, std::string_view actual_name,
                         std::size_t context, std::size_t expected_first, std::size_t actual_first,
                         bool lines_shown) {
  if (expected == actual) return {};
  const std::vector<std::string_view> a = lines_of(expected);
  const std::vector<std::string_view> b = lines_of(actual);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < head; ++i) edits.push_back({' ', i, i});
  middle_edits(a, b, head, a.size() - tail, head, b.size() - tail, edits);
  for (std::size_t k = tail; k > 0; --k) edits.push_back({' ', a.size() - k, b.size() - k});

  std::string out = "--- ";
  out += expected_name;
  out += "\n+++ ";
  out += actual_name;
  out += '\n';
  std::size_t at = 0;
  while (at < edits.size()) {
    // The next change, with the context before it.
    std::size_t change = at;
    while (change < edits.size() && edits[change].mark == ' ') ++change;
    if (change == edits.size()) break;
    const std::size_t begin = change - std::min(context, change - at);
    // The hunk goes on while the same lines between two changes are at most twice the context.
    std::size_t end = change;
    for (;;) {
      while (end < edits.size() && edits[end].mark != ' ') ++end;
      std::size_t same = end;
      while (same < edits.size() && edits[same].mark == ' ') ++same;
      if (same == edits.size() || same - end > 2 * context) {
        end = std::min(same, end + context);
        break;
      }
      end = same;
    }
    std::size_t expected_count = 0;
    std::size_t actual_count = 0;
    for (std::size_t k = begin; k < end; ++k) {
      if (edits[k].mark != '+') ++expected_count;
      if (edits[k].mark != '-') ++actual_count;
    }
    out += "@@ -" + range_text(edits[begin].expected_line, expected_count, expected_first) + " +" +
           range_text(edits[begin].actual_line, actual_count, actual_first) + " @@\n";
    for (std::size_t k = begin; k < end; ++k) {
      const Edit& edit = edits[k];
      append_line(out, edit.mark, edit.mark == '+' ? b[edit.actual_line] : a[edit.expected_line],
                  lines_shown);
    }
    at = end;
  }
  return out;
}

}  // namespace gz
