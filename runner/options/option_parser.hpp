// A general command-line option parser: option sets, scanning, matches, errors and usage rows.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace gz {

enum class OptionKind {
  /// Takes no value; at most once.
  Flag,
  /// Takes one value; at most once.
  Value,
  /// Takes one value each time; any number of times.
  Repeatable,
};

struct OptionSpec {
  /// Empty, or exactly one character.
  std::string short_name;
  /// Empty, or two or more characters.
  std::string long_name;
  OptionKind kind = OptionKind::Flag;
  /// The value's placeholder in the usage rows; empty for flags.
  std::string hint;
  /// Free text; line breaks and runs of spaces are laid out again in the usage rows.
  std::string description;

  /// The name for messages and lookup: the long name when there is one, else the short name.
  const std::string& name() const { return long_name.empty() ? short_name : long_name; }
  bool takes_value() const { return kind != OptionKind::Flag; }
};

/// The options a command line may carry, in registration order.
class OptionSet {
 public:
  /// Each appends one option. A short name longer than one character, a long name of exactly one
  /// character or two empty names are programming errors and end the program.
  OptionSet& add_flag(std::string_view short_name, std::string_view long_name,
                      std::string_view description);
  OptionSet& add_value(std::string_view short_name, std::string_view long_name,
                       std::string_view description, std::string_view hint);
  OptionSet& add_repeatable(std::string_view short_name, std::string_view long_name,
                            std::string_view description, std::string_view hint);

  const std::vector<OptionSpec>& options() const { return options_; }

  /// The index of the option that `name` names: a one-character name is a short name, a longer one
  /// a long name; an option's own name wins over another's short alias.
  std::optional<std::size_t> find(std::string_view name) const;

 private:
  OptionSet& add(std::string_view short_name, std::string_view long_name, OptionKind kind,
                 std::string_view description, std::string_view hint);

  std::vector<OptionSpec> options_;
};

enum class OptionErrorKind { MissingValue, Unrecognized, Duplicate, UnexpectedValue };

struct OptionError {
  OptionErrorKind kind;
  /// Without dashes: as typed for the scanning errors, the option's name for a duplicate.
  std::string name;

  /// The error as the user reads it, e.g. "Unrecognized option: 'bogus'".
  std::string message() const;
  friend bool operator==(const OptionError&, const OptionError&) = default;
};

/// What a successful parse found: every option's occurrences and the free arguments.
class OptionMatches {
 public:
  OptionMatches(OptionSet set, std::vector<std::vector<std::optional<std::string>>> occurrences,
                std::vector<std::string> free);

  /// Lookups take a name as OptionSet::find does; a name the set does not hold is a programming
  /// error and ends the program.
  bool present(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  /// The value of the first occurrence; none when absent or for a flag.
  std::optional<std::string> value(std::string_view name) const;
  /// The values of all occurrences, in argument order.
  std::vector<std::string> values(std::string_view name) const;
  /// Arguments that are no option or value, in argument order.
  const std::vector<std::string>& free() const { return free_; }

 private:
  const std::vector<std::optional<std::string>>& occurrences(std::string_view name) const;

  OptionSet set_;
  /// One list per option of `set_`, in its order; a flag's occurrences carry no value.
  std::vector<std::vector<std::optional<std::string>>> occurrences_;
  std::vector<std::string> free_;
};

/// Scans `arguments` (without the program path) against `set`. The first scanning error in
/// argument order wins; the duplicate check follows a complete scan. Values are not examined.
Result<OptionMatches, OptionError> parse_options(const OptionSet& set,
                                                 std::span<const std::string> arguments);

/// One option's usage row, ended by a line break: names and hint, then the description laid out
/// in rows of at most 54 characters from column 24.
std::string usage_row(const OptionSet& set, const OptionSpec& option);

/// `brief`, an empty line, "Options:", then the usage row of every option in registration order.
std::string usage(const OptionSet& set, std::string_view brief);

}  // namespace gz
