// The runner's command line: any arguments under a few environments end as options, help or one
// of the known error texts, and never stop the program.
// Input: one byte whose bits choose the environment, then arguments separated by NUL bytes.
#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <sstream>

#include "common/decimal_number.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/environment.hpp"
#include "runner/entry/command_line_end.hpp"
#include "runner/options/command_line.hpp"
#include "runner/options/option_table.hpp"
#include "selftest/support/scoped_env.hpp"

namespace {

using gz::fuzz::check;

// Goes in as the first argument and is also what the expected help text is built with, so both
// uses must share this one value.
constexpr std::string_view kProgram = "golden_zib";

// `text` is prefix + something + suffix.
bool wraps(std::string_view text, std::string_view prefix, std::string_view suffix) {
  // The length test keeps prefix and suffix from sharing characters. Without it the bare text
  // "Unrecognized option: '" would pass, its single quote counted once as the end of the prefix
  // and once as the suffix.
  return text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) &&
         text.ends_with(suffix);
}

// An error kind that is not in this list is not recognised, so a new one has to be added here
// before its text can pass is_known_error.
bool is_number_error_text(std::string_view text) {
  for (const auto error :
       {gz::NumberError::Empty, gz::NumberError::InvalidDigit, gz::NumberError::TooLarge}) {
    if (text == gz::number_error_text(error)) return true;
  }
  return false;
}

// Empty text is no number, so a message with nothing between its prefix and suffix is refused.
bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Tries the message shapes from loose to strict and back: quoted option names may be anything, an
// argument's position must be digits, the fixed texts must match in full, and a number error must
// end in one of the known reasons. A reworded message in the parser fails the fuzz run until it is
// changed here too.
bool is_known_error(std::string_view message) {
  // The parser's own errors, naming an option as typed.
  if (wraps(message, "Argument to option '", "' missing") ||
      wraps(message, "Unrecognized option: '", "'") ||
      wraps(message, "Option '", "' given more than once") ||
      wraps(message, "Option '", "' does not take an argument")) {
    return true;
  }
  if (wraps(message, "argument ", " is not valid text")) {
    // 9 and 18 are the lengths of the prefix and suffix just matched. For "argument 12 is not
    // valid text", 29 characters long, this takes 2 characters from position 9, "12".
    return is_digits(message.substr(9, message.size() - 9 - 18));
  }
  // The array size must equal the number of texts. With fewer texts than 13 the remaining entries
  // would be empty views, and an empty message would then count as known. Neighbouring literals
  // without a comma between them form one text.
  static const std::array<std::string_view, 13> kFixed = {
      "the option `Z` is only accepted on an unstable build (set GOLDEN_TEST_UNSTABLE to allow it)",
      "Unrecognized option to `Z`",
      "the options --include-ignored and --ignored are mutually exclusive",
      "argument for --test-threads must not be 0",
      "the \"force-run-in-process\" flag is only accepted on an unstable build with -Z "
      "unstable-options",
      "the \"exclude-should-panic\" flag is only accepted on an unstable build with -Z "
      "unstable-options",
      "the \"fail-fast\" flag is only accepted on an unstable build with -Z unstable-options",
      "the \"report-time\" flag is only accepted on an unstable build with -Z unstable-options",
      "the \"ensure-time\" flag is only accepted on an unstable build with -Z unstable-options",
      "the \"shuffle\" flag is only accepted on an unstable build with -Z unstable-options",
      "the \"shuffle-seed\" option is only accepted on an unstable build with -Z unstable-options",
      "the \"json\" format is only accepted on an unstable build with -Z unstable-options",
      "the \"junit\" format is only accepted on an unstable build with -Z unstable-options",
  };
  for (const auto fixed : kFixed) {
    if (message == fixed) return true;
  }
  for (const std::string_view prefix :
       {"argument for --shuffle-seed must be a number (error: ",
        "argument for --test-threads must be a number > 0 (error: "}) {
    // The final 1 taken off is the closing parenthesis, so only the reason itself is compared.
    // Once a prefix fits, the reason alone decides.
    if (wraps(message, prefix, ")")) {
      return is_number_error_text(
          message.substr(prefix.size(), message.size() - prefix.size() - 1));
    }
  }
  // The rejected value is quoted from the input and can be any text, so only the words around it
  // are tested.
  return wraps(message, "argument for --color must be auto, always, or never (was ", ")") ||
         wraps(message, "argument for --format must be pretty, terse, json or junit (was ", ")");
}

void check_options(const gz::RunOptions& options, const std::vector<std::string>& arguments,
                   std::string_view printed) {
  check(!options.test_threads || *options.test_threads > 0, "a thread count is positive");
  for (const auto& filter : options.filters) {
    // A filter has to equal a whole argument, not a piece of one. The list searched includes the
    // program name at its front.
    check(std::find(arguments.begin(), arguments.end(), filter) != arguments.end(),
          "a filter is one of the arguments", filter);
  }
  const std::string_view warning = "warning: `--logfile` is deprecated";
  // Compares everything captured, so a missing warning, an extra line or even a line break after
  // the warning fails.
  check(printed == (options.logfile ? warning : std::string_view()),
        "only the logfile warning is printed", printed);
  if (options.time_options) {
    // Equal limits are allowed, and the environment values "0,0" and "7,7" set below exercise
    // exactly that case. The check is skipped when no time options were produced.
    for (const auto* threshold : {&options.time_options->unit, &options.time_options->integration,
                                  &options.time_options->doc_example}) {
      check(threshold->warn <= threshold->critical, "warn time at most critical time");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte is read unconditionally below, so an empty input has to leave here.
  if (size == 0) return 0;
  const unsigned environment = data[0];
  // Bits 0 to 6 each switch one variable on, and bit 7 has no effect. A first byte of 0x05, for
  // example, gives values to the unstable and shuffle variables and passes nullopt for the other
  // five.
  const auto optional_value = [&](unsigned bit, const char* value) {
    return (environment & (1U << bit)) != 0 ? std::optional<std::string>(value) : std::nullopt;
  };
  // Only values the runner accepts: a bad value in the environment ends the program on purpose.
  const gz::selftest::ScopedEnv unstable(gz::kUnstableVariable, optional_value(0, "1"));
  const gz::selftest::ScopedEnv nocapture(gz::kCaptureVariable, optional_value(1, "1"));
  const gz::selftest::ScopedEnv shuffle(gz::kShuffleVariable, optional_value(2, "1"));
  const gz::selftest::ScopedEnv seed(gz::kShuffleSeedVariable, optional_value(3, "42"));
  const gz::selftest::ScopedEnv unit(gz::kTimeUnitVariable, optional_value(4, "10,20"));
  const gz::selftest::ScopedEnv integration(gz::kTimeIntegrationVariable, optional_value(5, "0,0"));
  const gz::selftest::ScopedEnv doc(gz::kTimeDocExampleVariable, optional_value(6, "7,7"));
  // The settings for CI are read by the parse too; none of them comes from the caller's shell.
  const gz::selftest::ScopedEnv retries(gz::kRetriesVariable, std::nullopt);
  const gz::selftest::ScopedEnv flaky(gz::kFlakyVariable, std::nullopt);
  const gz::selftest::ScopedEnv slowest(gz::kSlowestVariable, std::nullopt);
  // A split run's variables stay unset: an outside runner's filter is no argument.
  const gz::selftest::ScopedEnv partition(gz::kPartitionVariable, std::nullopt);
  const gz::selftest::ScopedEnv total_shards(gz::kTotalShardsVariable, std::nullopt);
  const gz::selftest::ScopedEnv shard_index(gz::kShardIndexVariable, std::nullopt);
  const gz::selftest::ScopedEnv test_only(gz::kTestOnlyVariable, std::nullopt);

  // The program name takes the first place, as in a real argument list, and the fuzzed arguments
  // follow it. An input of one byte leaves an empty text to split.
  std::vector<std::string> arguments{std::string(kProgram)};
  for (auto& argument : gz::fuzz::split_arguments(gz::fuzz::input_text(data + 1, size - 1))) {
    arguments.push_back(std::move(argument));
  }

  // What the entry prints of the result (help, the logfile warning) is kept and checked, not
  // shown.
  const auto result = gz::parse_command_line(
      arguments, [](const std::string& name) { return gz::platform::env_text(name); });
  std::ostringstream printed;
  // Output is redirected only after the parse, so `printed` holds just what finish_command_line
  // writes. The old buffer is kept because `printed` dies with this function and std::cout must
  // not be left pointing into it.
  auto* const standard_output = std::cout.rdbuf(printed.rdbuf());
  // Errors of both kinds are not passed on, so for them the captured text stays empty.
  if (std::holds_alternative<gz::RunOptions>(result) ||
      std::holds_alternative<gz::HelpRequested>(result)) {
    (void)gz::finish_command_line(result);
  }
  std::cout.rdbuf(standard_output);

  if (const auto* options = std::get_if<gz::RunOptions>(&result)) {
    check_options(*options, arguments, printed.str());
  } else if (std::holds_alternative<gz::HelpRequested>(result)) {
    check(printed.str() == gz::help_text(kProgram), "help prints the help text");
  } else if (const auto* bad = std::get_if<gz::ConfigurationError>(&result)) {
    // Reaching this branch is itself the failure: every value set above is one the runner should
    // accept.
    check(false, "the variables set are all good", bad->message);
  } else {
    // The last alternative is taken without a test. If the result type gains another one, std::get
    // throws here until a branch is added for it.
    const auto& message = std::get<gz::CommandLineError>(result).message;
    check(is_known_error(message), "a known error text", message);
    check(printed.str().empty(), "an error prints nothing", printed.str());
  }
  return 0;
}
