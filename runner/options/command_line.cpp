// The runner's command line: options and environment variables turned into RunOptions.
#include "runner/options/command_line.hpp"

#include <chrono>
#include <iostream>
#include <limits>

#include "common/decimal_number.hpp"
#include "common/utf8.hpp"
#include "platform/environment.hpp"
#include "runner/options/help_text.hpp"
#include "runner/options/option_parser.hpp"
#include "runner/vocabulary/failure_report.hpp"

namespace gz {
namespace {

// Turns argument strings and environment variables into a RunOptions or a reason to stop.
// parse_command_line checks the text, parses it against command_line_options, answers help and
// hands the matches to check_options; finish_command_line then maps the result to an exit status
// or to going on. Mistakes on the command line travel back as CommandLineError, while malformed
// thresholds, seeds and thread counts in the environment end the process through fatal. Checking
// stops at the first problem, so moving a check changes which message appears when several apply.
constexpr std::string_view kUnstableOptions = "unstable-options";

// Every test duration is compared with the thresholds in nanoseconds, so a threshold must fit
// that form too.
constexpr auto kLongestThreshold =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max());

std::optional<std::string> variable(const char* name) {
  return platform::env_text(name);
}

// Set to anything but exactly "0".
bool variable_switches_on(const char* name) {
  const auto value = variable(name);
  return value.has_value() && *value != "0";
}

std::string unstable_error(std::string_view name, std::string_view what) {
  // For example, "shuffle" and "flag" give: the "shuffle" flag is only accepted on an unstable
  // build with -Z unstable-options.
  return "the \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted on an unstable build with -Z unstable-options";
}

std::optional<std::chrono::milliseconds> threshold_part(std::string_view text) {
  // The upper bound also makes the cast from the unsigned result to the signed millisecond count
  // lossless.
  const auto number = parse_decimal(text, static_cast<std::uint64_t>(kLongestThreshold.count()));
  if (!number) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(*number));
}

// A set variable replaces `threshold`: "WARN,CRITICAL" in milliseconds.
void read_threshold(const char* name, TimeThreshold& threshold) {
  const auto value = variable(name);
  if (!value) return;
  const auto comma = value->find(',');
  if (comma == std::string::npos) {
    fatal("Duration variable " + std::string(name) +
          " expected to have 2 numbers separated by comma, but got " + *value);
  }
  const std::string_view text = *value;
  const std::string_view warn_text = text.substr(0, comma);
  // Only the first comma splits, so "1,2,3" leaves "2,3" as the critical part. With a trailing
  // comma the start equals the length, which substr allows, and the part is empty.
  const std::string_view critical_text = text.substr(comma + 1);
  const auto warn = threshold_part(warn_text);
  if (!warn) {
    fatal("Duration value in variable " + std::string(name) +
          " is expected to be a number, but got " + std::string(warn_text));
  }
  const auto critical = threshold_part(critical_text);
  if (!critical) {
    fatal("Duration value in variable " + std::string(name) +
          " is expected to be a number, but got " + std::string(critical_text));
  }
  if (*warn > *critical)
    fatal("Test execution warn time should be less or equal to the critical time");
  threshold = TimeThreshold{*warn, *critical};
}

TimeOptions time_options_from_environment(bool error_on_excess) {
  TimeOptions options;
  options.error_on_excess = error_on_excess;
  // Each call replaces the default only when its variable is set, so the three origins can be
  // configured separately.
  read_threshold(kTimeUnitVariable, options.unit);
  read_threshold(kTimeIntegrationVariable, options.integration);
  read_threshold(kTimeDocExampleVariable, options.doc_example);
  return options;
}

OptionSet command_line_options() {
  // help_text builds its own set from runner_option_table, so an option added to this copy is
  // parsed without reaching the help.
  OptionSet set = runner_option_table();
  // The older spelling of --no-capture: accepted, counted on its own, never shown in the help.
  set.add_flag("", "nocapture", "");
  return set;
}

// The checks after help, in the order whose first failure the user sees.
CommandLineResult check_options(const OptionMatches& matches) {
  RunOptions options;

  bool unstable = false;
  // -Z needs both the environment variable, whose content is not looked at here, and the exact
  // value unstable-options. The variable is checked first, so a wrong value without it gives the
  // first message. The later gates read `unstable`, so this block has to come before them.
  if (const auto z = matches.value("Z")) {
    if (!variable(kUnstableVariable)) {
      return CommandLineError{"the option `Z` is only accepted on an unstable build (set " +
                              std::string(kUnstableVariable) + " to allow it)"};
    }
    if (*z != kUnstableOptions) return CommandLineError{"Unrecognized option to `Z`"};
    unstable = true;
  }

  for (const std::string_view flag :
       {"force-run-in-process", "exclude-should-panic", "fail-fast"}) {
    if (matches.present(flag) && !unstable) return CommandLineError{unstable_error(flag, "flag")};
  }
  options.force_in_process = matches.present("force-run-in-process");
  options.exclude_should_panic = matches.present("exclude-should-panic");
  options.fail_fast = matches.present("fail-fast");

  const bool report_time = matches.present("report-time");
  const bool ensure_time = matches.present("ensure-time");
  if (report_time && !unstable) return CommandLineError{unstable_error("report-time", "flag")};
  if (ensure_time && !unstable) return CommandLineError{unstable_error("ensure-time", "flag")};
  // Either flag turns timing on, but only --ensure-time sets error_on_excess, which classify
  // requires before it fails a slow test. With neither flag the threshold variables are not read,
  // so a malformed one has no effect.
  if (report_time || ensure_time) options.time_options = time_options_from_environment(ensure_time);

  options.shuffle = matches.present("shuffle");
  if (options.shuffle && !unstable) return CommandLineError{unstable_error("shuffle", "flag")};
  // The variable is a fallback, consulted only in unstable mode and when the flag is absent, so it
  // can switch shuffling on but cannot undo --shuffle.
  if (unstable && !options.shuffle) options.shuffle = variable_switches_on(kShuffleVariable);

  const auto seed = matches.value("shuffle-seed");
  if (seed && !unstable) return CommandLineError{unstable_error("shuffle-seed", "option")};
  if (seed) {
    const auto number = parse_decimal(*seed, std::numeric_limits<std::uint64_t>::max());
    if (!number) {
      return CommandLineError{"argument for --shuffle-seed must be a number (error: " +
                              std::string(number_error_text(number.error())) + ")"};
    }
    options.shuffle_seed = *number;
  } else if (unstable) {
    // A seed on the command line wins, and the variable is then not read. A malformed seed here
    // ends the program, whereas a malformed --shuffle-seed returns an error to the caller.
    if (const auto value = variable(kShuffleSeedVariable)) {
      const auto number = parse_decimal(*value, std::numeric_limits<std::uint64_t>::max());
      if (!number) {
        fatal(std::string(kShuffleSeedVariable) + " is `" + *value + "`, should be a number.");
      }
      options.shuffle_seed = *number;
    }
  }

  const bool include_ignored = matches.present("include-ignored");
  const bool only_ignored = matches.present("ignored");
  if (include_ignored && only_ignored) {
    return CommandLineError{"the options --include-ignored and --ignored are mutually exclusive"};
  }
  if (include_ignored) options.ignored_mode = IgnoredMode::Include;
  if (only_ignored) options.ignored_mode = IgnoredMode::Only;

  if (const auto threads = matches.value("test-threads")) {
    // Bounding by the size_t maximum keeps the cast below from truncating where size_t is narrower
    // than 64 bits. Zero lies within the bound, hence its own check.
    const auto number = parse_decimal(*threads, std::numeric_limits<std::size_t>::max());
    if (!number) {
      return CommandLineError{"argument for --test-threads must be a number > 0 (error: " +
                              std::string(number_error_text(number.error())) + ")"};
    }
    if (*number == 0) return CommandLineError{"argument for --test-threads must not be 0"};
    options.test_threads = static_cast<std::size_t>(*number);
  }

  // "auto" and a missing option both leave the default that RunOptions carries.
  if (const auto color = matches.value("color"); color && *color != "auto") {
    if (*color == "always") {
      options.color = ColorMode::Always;
    } else if (*color == "never") {
      options.color = ColorMode::Never;
    } else {
      return CommandLineError{"argument for --color must be auto, always, or never (was " + *color +
                              ")"};
    }
  }

  const auto format = matches.value("format");
  if (!format) {
    // --quiet counts only when --format is absent: --quiet --format=pretty gives Pretty.
    options.format = matches.present("quiet") ? ReportFormat::Terse : ReportFormat::Pretty;
  } else if (*format == "pretty") {
    options.format = ReportFormat::Pretty;
  } else if (*format == "terse") {
    options.format = ReportFormat::Terse;
  } else if (*format == "json" || *format == "junit") {
    if (!unstable) return CommandLineError{unstable_error(*format, "format")};
    options.format = *format == "json" ? ReportFormat::Json : ReportFormat::Junit;
  } else {
    return CommandLineError{"argument for --format must be pretty, terse, json or junit (was " +
                            *format + ")"};
  }

  options.list = matches.present("list");
  options.filters = matches.free();
  options.exact = matches.present("exact");
  options.bench_mode = matches.present("bench");
  // Tests are off only for --bench alone; no flag, --test, and --bench with --test all give true.
  options.run_tests = !options.bench_mode || matches.present("test");
  options.logfile = matches.value("logfile");
  options.skip = matches.values("skip");
  options.show_output = matches.present("show-output");
  options.no_capture = matches.present("no-capture") || matches.present("nocapture") ||
                       variable_switches_on(kCaptureVariable);

  // Comes after the checks, so a command line rejected above does not show the warning.
  if (options.logfile) std::cout << "warning: `--logfile` is deprecated" << std::flush;
  return options;
}

}  // namespace

CommandLineResult parse_command_line(std::span<const std::string> arguments) {
  // Everything later treats the arguments as UTF-8 text; the program path is only shown.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // The index counts the program path as 0, so the number shown is the argument's position after
    // the program name.
    if (!is_valid_utf8(arguments[i])) {
      return CommandLineError{"argument " + std::to_string(i) + " is not valid text"};
    }
  }
  // subspan(1) needs at least one element, so an empty argument list is passed on as it is.
  const std::span<const std::string> rest = arguments.empty() ? arguments : arguments.subspan(1);
  const auto matches = parse_options(command_line_options(), rest);
  if (!matches) return CommandLineError{matches.error().message()};

  // Help wins over the rules in check_options: --help with both --ignored and --include-ignored
  // still prints the help. Errors from parse_options come before it.
  if (matches->present("help")) {
    const std::string program = arguments.empty() ? "..." : decode_lossy(arguments.front());
    std::cout << help_text(program) << std::flush;
    return HelpShown{};
  }
  return check_options(*matches);
}

std::optional<int> finish_command_line(const CommandLineResult& result) {
  if (std::holds_alternative<HelpShown>(result)) return 0;
  if (const auto* error = std::get_if<CommandLineError>(&result)) {
    std::cerr << "error: " << error->message << "\n" << std::flush;
    return 101;
  }
  return std::nullopt;
}

std::optional<std::size_t> threads_from_environment() {
  const auto value = variable(kThreadsVariable);
  if (!value) return std::nullopt;
  const auto number = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
  // The left side is tested first, so *number is read only after a successful parse. Zero is
  // refused, as it is for --test-threads.
  if (!number || *number == 0) {
    fatal(std::string(kThreadsVariable) + " is `" + *value + "`, should be a positive integer.");
  }
  return static_cast<std::size_t>(*number);
}

}  // namespace gz
