// The option parser: registration, scanning, the occurrence check and the usage rows.
#include "runner/options/option_parser.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/utf8.hpp"

namespace gz {
namespace {

// Matches command-line arguments against a set of registered options and lays out the help rows
// for that set. Registration comes first: add checks the names and appends, and an option's
// position then serves as its key. parse_options turns typed names into positions through
// OptionSet::find, collects one occurrence list per position, and hands the lists with a copy of
// the set to OptionMatches, whose lookups go through find again. Faults in the user's input come
// back as OptionError values, while wrong names in the program's own calls throw std::logic_error.
// usage and usage_row read only the set and need no parse.
constexpr std::size_t kDescriptionColumn = 24;
// With the indent of 24, a full row ends at 24 + 54 = 78; a single longer word runs past that.
constexpr std::size_t kDescriptionWidth = 54;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Characters are UTF-8 sequences; a byte that starts none counts as a character of its own, so
// that text that is not valid still scans without reading past its end.
std::size_t first_character_length(std::string_view text) {
  // Both callers rule out empty text first. The fallback of 1 keeps their loops moving past a bad
  // byte.
  const CodePoint first = next_code_point(text);
  return first.valid ? first.length : 1;
}

// Empty text gives 0. A letter such as é takes two bytes in UTF-8 but gives 1, so add accepts it
// as a short name.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(first_character_length(text));
    ++count;
  }
  return count;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

// The description laid out again: each of its lines' words joined by single spaces into rows of
// at most kDescriptionWidth characters; lines without words give no row.
std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  std::string_view rest = trim(description);
  bool more_lines = !rest.empty();
  while (more_lines) {
    const auto line_end = rest.find('\n');
    std::string_view line = rest.substr(0, line_end);
    // Without a line break, substr has already taken all that is left, so this pass is the last.
    more_lines = line_end != std::string_view::npos;
    if (more_lines) rest.remove_prefix(line_end + 1);
    std::string row;
    while (true) {
      const auto word_start = line.find_first_not_of(kWhiteSpace);
      if (word_start == std::string_view::npos) break;
      line.remove_prefix(word_start);
      const std::string_view word = line.substr(0, line.find_first_of(kWhiteSpace));
      line.remove_prefix(word.size());
      // Words are never empty, so an empty row means that no word is placed yet. The first word
      // goes in whatever its length and is never split.
      if (row.empty()) {
        row = word;
      } else if (row.size() + 1 + word.size() <= kDescriptionWidth) {
        row += ' ';
        row += word;
      } else {
        // A row of 50 still takes a 3-letter word (50 + 1 + 3 = 54); a 4-letter word starts the
        // next row.
        rows.push_back(std::move(row));
        row = word;
      }
    }
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

OptionError error(OptionErrorKind kind, std::string_view name) {
  return OptionError{kind, std::string(name)};
}

}  // namespace

OptionSet& OptionSet::add_flag(std::string_view short_name, std::string_view long_name,
                               std::string_view description) {
  return add(short_name, long_name, OptionKind::Flag, description, {});
}

OptionSet& OptionSet::add_value(std::string_view short_name, std::string_view long_name,
                                std::string_view description, std::string_view hint) {
  return add(short_name, long_name, OptionKind::Value, description, hint);
}

OptionSet& OptionSet::add_repeatable(std::string_view short_name, std::string_view long_name,
                                     std::string_view description, std::string_view hint) {
  return add(short_name, long_name, OptionKind::Repeatable, description, hint);
}

// The names are checked before the option is appended, so a throw leaves the set as it was. They
// are not compared with names already registered; find returns the earliest match.
OptionSet& OptionSet::add(std::string_view short_name, std::string_view long_name, OptionKind kind,
                          std::string_view description, std::string_view hint) {
  if (character_count(short_name) > 1) {
    throw std::logic_error("the short option name `" + std::string(short_name) +
                           "` is longer than one character");
  }
  if (character_count(long_name) == 1) {
    throw std::logic_error("the long option name `" + std::string(long_name) +
                           "` has only one character");
  }
  if (short_name.empty() && long_name.empty()) {
    throw std::logic_error("an option needs a short or a long name");
  }
  options_.push_back(OptionSpec{std::string(short_name), std::string(long_name), kind,
                                std::string(hint), std::string(description)});
  return *this;
}

std::optional<std::size_t> OptionSet::find(std::string_view name) const {
  const bool is_short = character_count(name) == 1;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].name() == name) return i;
  }
  // An option with two names, such as `-h` and `--help`, is found by its letter only in this
  // second pass. The length test keeps out an empty name, as in `--=x`, which would otherwise
  // equal the empty short name of a long-only option.
  if (is_short) {
    for (std::size_t i = 0; i < options_.size(); ++i) {
      if (options_[i].short_name == name) return i;
    }
  }
  return std::nullopt;
}

std::string OptionError::message() const {
  switch (kind) {
    case OptionErrorKind::MissingValue:
      return "Argument to option '" + name + "' missing";
    case OptionErrorKind::Unrecognized:
      return "Unrecognized option: '" + name + "'";
    case OptionErrorKind::Duplicate:
      return "Option '" + name + "' given more than once";
    case OptionErrorKind::UnexpectedValue:
      return "Option '" + name + "' does not take an argument";
  }
  return {};
}

OptionMatches::OptionMatches(OptionSet set,
                             std::vector<std::vector<std::optional<std::string>>> occurrences,
                             std::vector<std::string> free)
    : set_(std::move(set)), occurrences_(std::move(occurrences)), free_(std::move(free)) {}

// The index is valid for `occurrences_` only because the constructor is given one list per option,
// in the set's order. The returned reference points into this object.
const std::vector<std::optional<std::string>>& OptionMatches::occurrences(
    std::string_view name) const {
  const auto index = set_.find(name);
  if (!index) throw std::logic_error("no option `" + std::string(name) + "` is registered");
  return occurrences_[*index];
}

bool OptionMatches::present(std::string_view name) const {
  return !occurrences(name).empty();
}

std::size_t OptionMatches::count(std::string_view name) const {
  return occurrences(name).size();
}

// A flag that was given holds an occurrence without a value, so the answer is the same as for an
// absent one; present or count tells them apart.
std::optional<std::string> OptionMatches::value(std::string_view name) const {
  const auto& found = occurrences(name);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<std::string> OptionMatches::values(std::string_view name) const {
  std::vector<std::string> result;
  for (const auto& occurrence : occurrences(name)) {
    if (occurrence) result.push_back(*occurrence);
  }
  return result;
}

Result<OptionMatches, OptionError> parse_options(const OptionSet& set,
                                                 std::span<const std::string> arguments) {
  const auto& options = set.options();
  std::vector<std::vector<std::optional<std::string>>> occurrences(options.size());
  std::vector<std::string> free;

  // Records one occurrence of a value-taking option, taking the next argument when no value was
  // attached; answers false when there is none.
  std::size_t next = 0;
  // Advances the same `next` as the scanning loop, so a value taken here is not scanned again. It
  // is taken whatever it looks like: `--skip --exact` skips by the text `--exact`, and a `--` in
  // this place does not end the options.
  const auto take_value = [&](std::size_t index, std::optional<std::string> attached) {
    if (!attached) {
      if (next >= arguments.size()) return false;
      attached = arguments[next++];
    }
    occurrences[index].push_back(std::move(attached));
    return true;
  };

  while (next < arguments.size()) {
    const std::string& argument = arguments[next++];
    if (argument == "--") {
      free.insert(free.end(), arguments.begin() + static_cast<std::ptrdiff_t>(next),
                  arguments.end());
      break;
    }
    // An empty argument and a lone `-` are free arguments. Scanning goes on after them, so options
    // may follow.
    if (argument.size() <= 1 || argument.front() != '-') {
      free.push_back(argument);
      continue;
    }
    if (argument.starts_with("--")) {
      const std::string_view body = std::string_view(argument).substr(2);
      const auto equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      std::optional<std::string> attached;
      // Only the first `=` splits: `--logfile=a=b` gives `a=b`. `--logfile=` attaches an empty
      // string, which counts as a value and keeps take_value from using up the next argument.
      if (equals != std::string_view::npos) attached = std::string(body.substr(equals + 1));
      const auto index = set.find(name);
      if (!index) return Err{error(OptionErrorKind::Unrecognized, name)};
      if (!options[*index].takes_value()) {
        if (attached) return Err{error(OptionErrorKind::UnexpectedValue, name)};
        occurrences[*index].emplace_back();
      } else if (!take_value(*index, std::move(attached))) {
        return Err{error(OptionErrorKind::MissingValue, name)};
      }
      continue;
    }
    std::string_view cluster = std::string_view(argument).substr(1);
    while (!cluster.empty()) {
      // If q is a flag and Z takes a value, `-qZabc` records q, then Z with `abc`. `name` views
      // the argument itself, so it stays readable for errors after the cluster shrinks.
      const std::string_view name = cluster.substr(0, first_character_length(cluster));
      cluster.remove_prefix(name.size());
      const auto index = set.find(name);
      if (!index) return Err{error(OptionErrorKind::Unrecognized, name)};
      if (!options[*index].takes_value()) {
        occurrences[*index].emplace_back();
        continue;
      }
      // The rest of the cluster, if any, is this option's value.
      std::optional<std::string> attached;
      // Stays unset at the end of the cluster so that `-Z abc` reads the next argument; an empty
      // string would be recorded as the value.
      if (!cluster.empty()) attached = std::string(cluster);
      if (!take_value(*index, std::move(attached))) {
        return Err{error(OptionErrorKind::MissingValue, name)};
      }
      break;
    }
  }

  // `-q --quiet` is a duplicate too, since find gives both names one index. Of several duplicated
  // options, the one registered first is reported, not the one typed first.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].kind != OptionKind::Repeatable && occurrences[i].size() > 1) {
      return Err{error(OptionErrorKind::Duplicate, options[i].name())};
    }
  }
  return OptionMatches(set, std::move(occurrences), std::move(free));
}

std::string usage_row(const OptionSet& set, const OptionSpec& option) {
  const auto& options = set.options();
  // Looks at the whole set so that long names line up: four spaces then stand in for a missing
  // `-h, `.
  const bool any_short = std::any_of(options.begin(), options.end(),
                                     [](const OptionSpec& o) { return !o.short_name.empty(); });
  std::string row = "    ";
  if (!option.short_name.empty()) {
    row += "-" + option.short_name;
    row += option.long_name.empty() ? " " : ", ";
  } else if (any_short) {
    row += "    ";
  }
  if (!option.long_name.empty()) row += "--" + option.long_name + " ";
  if (option.takes_value()) row += option.hint;

  const std::string indent(kDescriptionColumn, ' ');
  // `    -Z unstable-options` is 23 long and gets one space of padding. From 24 on, the
  // description starts on a new line, so it never touches the names.
  if (row.size() >= kDescriptionColumn) {
    row += "\n" + indent;
  } else {
    row.append(kDescriptionColumn - row.size(), ' ');
  }
  const auto rows = description_rows(option.description);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) row += "\n" + indent;
    row += rows[i];
  }
  row += "\n";
  return row;
}

// Each row brings its own line break, so rows are joined as they are and a caller can append text
// directly.
std::string usage(const OptionSet& set, std::string_view brief) {
  std::string text(brief);
  text += "\n\nOptions:\n";
  for (const OptionSpec& option : set.options()) text += usage_row(set, option);
  return text;
}

}  // namespace gz
