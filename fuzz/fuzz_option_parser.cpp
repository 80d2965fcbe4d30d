// The option parser against the runner's option table, and the usage layout of any description.
// Input: arguments separated by NUL bytes; the whole input is also laid out as a description.
#include <algorithm>

#include "fuzz/fuzz_support.hpp"
#include "runner/options/option_parser.hpp"
#include "runner/options/option_table.hpp"

namespace {

using gz::fuzz::check;

// Searches inside the arguments, since a name or value can be just a piece of one: "always" is
// found in "--color=always". Free arguments are held to full equality instead, in check_matches.
bool is_part_of_an_argument(const std::vector<std::string>& arguments, std::string_view text) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
    return argument.find(text) != std::string::npos;
  });
}

// Checks the wording for each kind of error, then looks the name up in the option set. The lookup
// must fail for an unrecognized option and succeed for the other three kinds.
void check_error(const gz::OptionSet& set, const std::vector<std::string>& arguments,
                 const gz::OptionError& error) {
  const std::string message = error.message();
  switch (error.kind) {
    case gz::OptionErrorKind::MissingValue:
      check(message == "Argument to option '" + error.name + "' missing", "missing value text",
            message);
      check(set.find(error.name).has_value(), "a missing value names a known option", message);
      break;
    case gz::OptionErrorKind::Unrecognized:
      check(message == "Unrecognized option: '" + error.name + "'", "unrecognized text", message);
      check(!set.find(error.name).has_value(), "an unrecognized option is unknown", message);
      break;
    case gz::OptionErrorKind::Duplicate:
      check(message == "Option '" + error.name + "' given more than once", "duplicate text",
            message);
      check(set.find(error.name).has_value(), "a duplicate names a known option", message);
      // Leaves before the last check, so a duplicate's name has to be a known option but need not
      // appear in the arguments as reported.
      return;
    case gz::OptionErrorKind::UnexpectedValue:
      check(message == "Option '" + error.name + "' does not take an argument",
            "unexpected value text", message);
      check(set.find(error.name).has_value(), "an unexpected value names a known option", message);
      break;
  }
  // A scanning error names the option as it was typed.
  check(is_part_of_an_argument(arguments, error.name), "the error names typed text", message);
}

void check_matches(const gz::OptionSet& set, const std::vector<std::string>& arguments,
                   const gz::OptionMatches& matches) {
  for (const auto& free : matches.free()) {
    check(std::find(arguments.begin(), arguments.end(), free) != arguments.end(),
          "a free argument is one of the arguments", free);
  }
  // A lone "-" does not count as an option, while "--" does. The size test comes first so that
  // front() is not called on an empty argument.
  const bool any_option = std::any_of(arguments.begin(), arguments.end(), [](const auto& a) {
    return a.size() > 1 && a.front() == '-';
  });
  // Tested in one direction only: with no dash argument the free list must equal the input, order
  // and repeats included. Otherwise only the membership check above applies.
  if (!any_option) check(matches.free() == arguments, "without options all arguments are free");
  for (const auto& option : set.options()) {
    const std::size_t count = matches.count(option.name());
    if (option.kind != gz::OptionKind::Repeatable) check(count <= 1, "at most once", option.name());
    const auto values = matches.values(option.name());
    // A flag that was given has a count but no values, so it must skip the comparison of the two
    // numbers below.
    if (!option.takes_value()) {
      check(values.empty() && !matches.value(option.name()), "a flag has no value", option.name());
      continue;
    }
    check(values.size() == count, "one value per occurrence", option.name());
    for (const auto& value : values) {
      check(is_part_of_an_argument(arguments, value), "a value comes from an argument", value);
    }
    // An option that was not given must yield nullopt here, not an empty string.
    check(matches.value(option.name()) ==
              (values.empty() ? std::nullopt : std::optional<std::string>(values.front())),
          "value() is the first of values()", option.name());
  }
}

// The description of one option laid out in its usage row: no empty rows, no row wider than the
// layout allows unless it is a single word, and every row ends with a line break.
void check_usage_row(std::string_view description) {
  // A fresh set with one option makes the row depend only on the fuzzed description, which may
  // hold line breaks and any other bytes.
  gz::OptionSet set;
  set.add_value("x", "example", description, "VALUE");
  const std::string row = gz::usage_row(set, set.options().front());
  check(!row.empty() && row.back() == '\n', "a usage row ends with a line break", row);
  std::string_view rest = row;
  // Drops the final line break so that the loop does not see an empty row after it. This relies on
  // the check above having found the row non-empty.
  rest.remove_suffix(1);
  bool first = true;
  while (true) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!first) {
      // Requiring more than 24 characters, not just 24, also rejects a continued row that is only
      // indentation. The first row is exempt from both checks, as it also carries the option's
      // names.
      check(line.size() > 24 && line.substr(0, 24) == std::string(24, ' '),
            "a continued row starts at the description column", row);
      const std::string_view text = line.substr(24);
      // The width is counted in bytes, after the indentation. A text of 60 passes only if it has
      // no space at which it could have been broken.
      check(text.size() <= 54 || text.find(' ') == std::string_view::npos,
            "a row is at most 54 wide unless it is one word", row);
    }
    first = false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gz::fuzz::input_text(data, size);
  const auto arguments = gz::fuzz::split_arguments(text);

  // Built once on the first input and only read afterwards, so one run cannot affect the next.
  static const gz::OptionSet set = [] {
    gz::OptionSet options = gz::runner_option_table();
    options.add_flag("", "nocapture", "");
    return options;
  }();
  const auto parsed = gz::parse_options(set, arguments);
  if (parsed) {
    check_matches(set, arguments, *parsed);
  } else {
    check_error(set, arguments, parsed.error());
  }

  // Runs whatever the parse gave, on the unsplit input with its NUL bytes still in it.
  check_usage_row(text);
  return 0;
}
