// The runner's command line: options and environment variables turned into RunOptions.
#include "runner/options/command_line.hpp"

#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "common/decimal_number.hpp"
#include "common/utf8.hpp"
#include "platform/system.hpp"
#include "runner/options/option_parser.hpp"
#include "runner/options/option_table.hpp"
#include "runner/options/term_search.hpp"
#include "runner/vocabulary/failure_report_text.hpp"

namespace gz {
namespace {

constexpr std::string_view kUnstableOptions = "unstable-options";
// More retries than this are a typo, not a plan: a test that always fails would run for hours.
constexpr std::uint64_t kMostRetries = 100;

// Every test duration is compared with the thresholds in nanoseconds, so a threshold must fit
// that form too.
constexpr auto kLongestThreshold =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max());

// Set to anything but exactly "0".
bool variable_switches_on(const EnvironmentLookup& environment, const char* name) {
  const auto value = environment(name);
  return value.has_value() && *value != "0";
}

// A thread count: a number above 0. The error is the number's, or none for 0.
Result<std::size_t, std::optional<NumberError>> thread_count_number(std::string_view text) {
  const auto number = parse_decimal(text, std::numeric_limits<std::size_t>::max());
  if (!number) return Err{std::optional<NumberError>(number.error())};
  if (*number == 0) return Err{std::optional<NumberError>()};
  return static_cast<std::size_t>(*number);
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
std::optional<ConfigurationError> read_threshold(const EnvironmentLookup& environment,
                                                 const char* name, TimeThreshold& threshold) {
  const auto value = environment(name);
  if (!value) return std::nullopt;
  const auto comma = value->find(',');
  if (comma == std::string::npos) {
    return ConfigurationError{"Duration variable " + std::string(name) +
                              " expected to have 2 numbers separated by comma, but got " + *value};
  }
  const std::string_view text = *value;
  const std::string_view warn_text = text.substr(0, comma);
  const std::string_view critical_text = text.substr(comma + 1);
  const auto warn = threshold_part(warn_text);
  if (!warn) {
    return ConfigurationError{"Duration value in variable " + std::string(name) +
                              " is expected to be a number, but got " + std::string(warn_text)};
  }
  const auto critical = threshold_part(critical_text);
  if (!critical) {
    return ConfigurationError{"Duration value in variable " + std::string(name) +
                              " is expected to be a number, but got " + std::string(critical_text)};
  }
  if (*warn > *critical) {
    return ConfigurationError{
        "Test execution warn time should be less or equal to the critical time"};
  }
  threshold = TimeThreshold{*warn, *critical};
  return std::nullopt;
}

Result<TimeOptions, ConfigurationError> time_options_from_environment(
    const EnvironmentLookup& environment, bool error_on_excess) {
  TimeOptions options;
  options.error_on_excess = error_on_excess;
  // Unit first, then integration, then doc-example: the first bad one is the one reported.
  for (const auto& [name, threshold] : {std::pair{kTimeUnitVariable, &options.unit},
                                        std::pair{kTimeIntegrationVariable, &options.integration},
                                        std::pair{kTimeDocExampleVariable, &options.doc_example}}) {
    if (auto error = read_threshold(environment, name, *threshold)) return Err{std::move(*error)};
  }
  return options;
}

// A count that a variable gives: 0 when unset; a whole number of at most `most`, else refused.
Result<std::size_t, ConfigurationError> count_from_environment(const EnvironmentLookup& environment,
                                                               const char* name, std::uint64_t most,
                                                               std::string_view wanted) {
  const auto value = environment(name);
  if (!value) return std::size_t{0};
  const auto number = parse_decimal(*value, most);
  if (!number) {
    return Err{ConfigurationError{std::string(name) + " is `" + *value + "`, should be " +
                                  std::string(wanted) + "."}};
  }
  return static_cast<std::size_t>(*number);
}

// The settings of a run in CI: retries, what a flaky test does to the run, the slowest list.
std::optional<ConfigurationError> read_ci_settings(const EnvironmentLookup& environment,
                                                   RunOptions& options) {
  const auto retries =
      count_from_environment(environment, kRetriesVariable, kMostRetries,
                             "a whole number of retries from 0 to " + std::to_string(kMostRetries));
  if (!retries) return retries.error();
  options.retries = *retries;
  if (const auto flaky = environment(kFlakyVariable)) {
    if (*flaky != "fail" && *flaky != "pass") {
      return ConfigurationError{std::string(kFlakyVariable) + " is `" + *flaky +
                                "`, should be `fail` or `pass`."};
    }
    options.flaky_fails = *flaky == "fail";
  }
  const auto slowest =
      count_from_environment(environment, kSlowestVariable,
                             std::numeric_limits<std::uint32_t>::max(), "a whole number of tests");
  if (!slowest) return slowest.error();
  options.slowest = *slowest;
  return std::nullopt;
}

// The parts of a split run: the partition variable's, then the shard of an outside runner's
// protocol (its index from 0), taken as a slice of what the first leaves.
Result<std::vector<Partition>, ConfigurationError> partitions_from_environment(
    const EnvironmentLookup& environment) {
  std::vector<Partition> partitions;
  if (const auto value = environment(kPartitionVariable)) {
    const auto partition = parse_partition(*value);
    if (!partition) {
      return Err{ConfigurationError{std::string(kPartitionVariable) + " is `" + *value +
                                    "`, should be `slice:K/N` or `hash:K/N` with K from 1 to N."}};
    }
    partitions.push_back(*partition);
  }
  const auto total = environment(kTotalShardsVariable);
  const auto index = environment(kShardIndexVariable);
  if (!total && !index) return partitions;
  if (!total || !index) {
    const char* set = total ? kTotalShardsVariable : kShardIndexVariable;
    const char* unset = total ? kShardIndexVariable : kTotalShardsVariable;
    return Err{ConfigurationError{std::string(set) + " is `" + (total ? *total : *index) +
                                  "` but " + unset + " is not set; a shard needs both."}};
  }
  const auto count = thread_count_number(*total);
  if (!count) {
    return Err{ConfigurationError{std::string(kTotalShardsVariable) + " is `" + *total +
                                  "`, should be a positive integer."}};
  }
  const auto shard = parse_decimal(*index, std::numeric_limits<std::size_t>::max());
  if (!shard || index->starts_with('+') || *shard >= *count) {
    return Err{ConfigurationError{std::string(kShardIndexVariable) + " is `" + *index +
                                  "`, should be a number from 0 to " + std::to_string(*count - 1) +
                                  " (" + kTotalShardsVariable + " is `" + *total + "`)."}};
  }
  partitions.push_back(Partition{PartitionKind::Slice, static_cast<std::size_t>(*shard), *count});
  return partitions;
}

// The variables of the split run and of an outside runner's protocol change what runs or where
// its files go: one that holds no valid text stops the program, never counts as unset.
std::optional<ConfigurationError> refuse_protocol_values_not_text(
    const EnvironmentLookup& environment) {
  struct Wanted {
    const char* variable;
    const char* should_be;
  };
  for (const Wanted& wanted : {
           Wanted{kPartitionVariable, "`slice:K/N` or `hash:K/N`"},
           Wanted{kTotalShardsVariable, "a positive integer"},
           Wanted{kShardIndexVariable, "a number below TEST_TOTAL_SHARDS"},
           Wanted{kTestOnlyVariable, "a filter of test names"},
           Wanted{kShardStatusFileVariable, "the path of the file to make"},
           Wanted{kPrematureExitFileVariable, "the path of the file to make"},
       }) {
    if (const auto shown = environment.not_text(wanted.variable)) {
      return ConfigurationError{std::string(wanted.variable) + " is not valid text (`" + *shown +
                                "`), should be " + wanted.should_be + "."};
    }
  }
  return std::nullopt;
}

// The runner's variables as the checks read them. Most count a value that is not valid text as
// unset, which at worst changes how a run looks or runs, never its verdict. A time threshold
// (which --ensure-time enforces), a shuffle seed (which reproduces an order that failed) and the
// verdict on flaky tests (which fails a run that passed only on a later try) are taken on trust
// that a dropped value betrays: such a value is given as a message shows it (`\xff`), which their
// checks refuse, naming the variable, as any bad value.
EnvironmentLookup refusing_values_not_text(const EnvironmentLookup& environment) {
  return [&environment](const std::string& name) -> std::optional<std::string> {
    if (auto text = environment(name)) return text;
    for (const char* refused : {kTimeUnitVariable, kTimeIntegrationVariable,
                                kTimeDocExampleVariable, kShuffleSeedVariable, kFlakyVariable}) {
      if (name == refused) return environment.not_text(name);
    }
    return std::nullopt;
  };
}

RunSetting<NoTestsAction> no_tests_from_environment(const EnvironmentLookup& environment) {
  const auto value = environment(kNoTestsVariable);
  if (!value) {
    if (environment.set_and_not_empty(kNoTestsVariable)) {
      return Err{std::string(kNoTestsVariable) +
                 " is not valid text, should be `fail`, `warn` or `pass`."};
    }
    return NoTestsAction::Pass;
  }
  if (*value == "pass") return NoTestsAction::Pass;
  if (*value == "warn") return NoTestsAction::Warn;
  if (*value == "fail") return NoTestsAction::Fail;
  return Err{std::string(kNoTestsVariable) + " is `" + *value +
             "`, should be `fail`, `warn` or `pass`."};
}

// The JUnit file's path: the JUnit variable's, else the XML file of an outside runner's protocol;
// none when neither is set to more than the empty text. Each is taken as the system holds it (on
// POSIX its bytes, whatever they are); one that names no path is refused, never taken for an
// unset variable: a CI job that asked for the file would otherwise go on without it.
RunSetting<std::optional<std::filesystem::path>> junit_path_from_environment(
    const EnvironmentLookup& environment) {
  for (const char* variable : {kJunitPathVariable, kXmlOutputFileVariable}) {
    const auto path = environment.path(variable);
    if (!path) {
      return Err{std::string(variable) + " is `" + path.error() +
                 "`, which names no file; it should be the path of the JUnit file to write."};
    }
    if (*path && !(*path)->empty()) return *path;
  }
  return std::optional<std::filesystem::path>();
}

// The path that `variable` names; none when it is unset or empty. Names that are not valid text
// have been refused before (refuse_protocol_values_not_text).
std::optional<std::filesystem::path> named_path(const EnvironmentLookup& environment,
                                                const char* variable) {
  const auto text = environment(variable);
  if (!text || text->empty()) return std::nullopt;
  return platform::path_from_text(*text);
}

}  // namespace

void read_run_settings(const EnvironmentLookup& environment, RunOptions& options) {
  const auto threads = threads_from_environment(environment);
  if (threads) {
    options.threads_variable = *threads;
  } else {
    options.threads_variable = Err{threads.error().message};
  }
  options.no_tests = no_tests_from_environment(environment);
  options.junit_path = junit_path_from_environment(environment);
  options.no_color = environment.set_and_not_empty("NO_COLOR");
  options.terminal = term_search(environment);
  options.shard_status_file = named_path(environment, kShardStatusFileVariable);
  options.premature_exit_file = named_path(environment, kPrematureExitFileVariable);
}

namespace {

OptionSet command_line_options() {
  // help_text builds its own set from runner_option_table, so an option added to this copy is
  // parsed without reaching the help.
  OptionSet set = runner_option_table();
  // The older spelling of --no-capture: accepted, counted on its own, never shown in the help.
  set.add_flag("", "nocapture", "");
  return set;
}

// The checks after help, in the order whose first failure the user sees.
CommandLineResult check_options(const OptionMatches& matches,
                                const EnvironmentLookup& process_environment) {
  const EnvironmentLookup environment = refusing_values_not_text(process_environment);
  RunOptions options;
  read_run_settings(process_environment, options);

  bool unstable = false;
  if (const auto z = matches.value("Z")) {
    if (!environment(kUnstableVariable)) {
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
  if (report_time || ensure_time) {
    auto time_options = time_options_from_environment(environment, ensure_time);
    if (!time_options) return time_options.error();
    options.time_options = std::move(*time_options);
  }

  options.shuffle = matches.present("shuffle");
  if (options.shuffle && !unstable) return CommandLineError{unstable_error("shuffle", "flag")};
  if (unstable && !options.shuffle)
    options.shuffle = variable_switches_on(environment, kShuffleVariable);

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
    if (const auto value = environment(kShuffleSeedVariable)) {
      const auto number = parse_decimal(*value, std::numeric_limits<std::uint64_t>::max());
      if (!number) {
        return ConfigurationError{std::string(kShuffleSeedVariable) + " is `" + *value +
                                  "`, should be a number."};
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
    const auto number = thread_count_number(*threads);
    if (!number && number.error()) {
      return CommandLineError{"argument for --test-threads must be a number > 0 (error: " +
                              std::string(number_error_text(*number.error())) + ")"};
    }
    if (!number) return CommandLineError{"argument for --test-threads must not be 0"};
    options.test_threads = *number;
  }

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
  options.run_tests = !options.bench_mode || matches.present("test");
  options.logfile = matches.value("logfile");
  options.skip = matches.values("skip");
  options.show_output = matches.present("show-output");
  options.no_capture = matches.present("no-capture") || matches.present("nocapture") ||
                       variable_switches_on(environment, kCaptureVariable);
  if (auto error = read_ci_settings(environment, options)) return std::move(*error);
  // An outside runner's filter is one more filter string, after those of the command line.
  if (const auto test_only = environment(kTestOnlyVariable); test_only && !test_only->empty()) {
    options.filters.push_back(*test_only);
  }
  auto partitions = partitions_from_environment(environment);
  if (!partitions) return partitions.error();
  options.partitions = std::move(*partitions);
  return options;
}

}  // namespace

CommandLineResult parse_command_line(std::span<const std::string> arguments,
                                     const EnvironmentLookup& environment) {
  if (auto refused = refuse_protocol_values_not_text(environment)) return std::move(*refused);
  // Everything later treats the arguments as UTF-8 text; the program path is only shown.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!is_valid_utf8(arguments[i])) {
      return CommandLineError{"argument " + std::to_string(i) + " is not valid text"};
    }
  }
  const std::span<const std::string> rest = arguments.empty() ? arguments : arguments.subspan(1);
  const auto matches = parse_options(command_line_options(), rest);
  if (!matches) return CommandLineError{matches.error().message()};

  if (matches->present("help")) {
    const std::string program = arguments.empty() ? "..." : decode_lossy(arguments.front());
    return HelpRequested{help_text(program)};
  }
  return check_options(*matches, environment);
}

Result<std::optional<std::size_t>, ConfigurationError> threads_from_environment(
    const EnvironmentLookup& environment) {
  const auto value = environment(kThreadsVariable);
  if (!value) return std::optional<std::size_t>();
  const auto number = thread_count_number(*value);
  if (!number) {
    return Err{ConfigurationError{std::string(kThreadsVariable) + " is `" + *value +
                                  "`, should be a positive integer."}};
  }
  return std::optional<std::size_t>(*number);
}

}  // namespace gz

namespace gz {

bool backtraces_requested(const EnvironmentLookup& environment) {
  const auto value = environment(std::string(kBacktraceVariable));
  return value.has_value() && *value != "0";
}

}  // namespace gz
