// The maintainers' settings of the golden suite, read from the environment.
#include "tests/suite_settings.hpp"

#include <limits>

#include "common/decimal_number.hpp"
#include "platform/environment.hpp"
#include "platform/runnable_file.hpp"
#include "platform/system.hpp"
#include "runner/execution/fatal.hpp"
#include "tests/suite_paths.hpp"

namespace gz::golden {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::size_t kFractionDigits = 9;

// True for empty text as well; parse_timeout relies on this to accept a number with nothing on one
// side of its dot.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string bad_value(const char* variable, const std::string& value, std::string_view wanted) {
  return std::string(variable) + " is `" + value + "`, should be " + std::string(wanted) + ".";
}

// The setting's text; none when unset. A value that is not valid text is a bad value like any
// other, refused with `wanted`, never taken for an unset one.
Result<std::optional<std::string>, std::string> setting_text(const char* variable,
                                                             std::string_view wanted) {
  // Asked before the text is read, so that an empty optional from the return below can only mean
  // unset.
  if (const auto shown = platform::env_not_text(variable)) {
    return Err{std::string(variable) + " is not valid text (`" + *shown + "`), should be " +
               std::string(wanted) + "."};
  }
  return platform::env_text(variable);
}

// A setting that only `1` turns on: off when unset, refused with `wanted` for any other value.
Result<bool, std::string> on_only_with_one(const char* variable, std::string_view wanted) {
  const auto read = setting_text(variable, wanted);
  if (!read) return Err{read.error()};
  const auto& value = *read;
  // `read` tells whether the value could be read, `value` whether there is one. A variable set to
  // empty text is not unset: it fails the comparison with `1` and is refused.
  if (!value) return false;
  if (*value == "1") return true;
  return Err{bad_value(variable, *value, wanted)};
}

}  // namespace

// Reads plain decimal seconds without floating point, so the result is exact to the nanosecond.
// `30`, `0.5`, `.5` and `5.` are accepted; a lone dot, a sign, a space or an exponent gives none,
// and so does zero in any spelling.
std::optional<std::chrono::nanoseconds> parse_timeout(std::string_view text) {
  const std::size_t dot = text.find('.');
  // Without a dot, `dot` is npos and the substring is the whole text.
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // A second dot ends up in the fraction and is refused here: `1.2.3` leaves `2.3`. Past this
  // check, subtracting '0' from a character gives a digit's value.
  if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;

  std::int64_t seconds = 0;
  if (!whole.empty()) {
    // The cap is applied to the whole seconds before they are multiplied into nanoseconds below.
    const auto number = parse_decimal(whole, kLongestTimeoutSeconds);
    if (!number) return std::nullopt;
    seconds = static_cast<std::int64_t>(*number);
  }
  std::int64_t nanos = 0;
  bool beyond_nanos = false;
  for (std::size_t i = 0; i < kFractionDigits; ++i) {
    // Missing places count as zeros, which scales the fraction to nanoseconds: `5` becomes
    // 500000000 and `25` becomes 250000000.
    nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  for (std::size_t i = kFractionDigits; i < fraction.size(); ++i) {
    // Digits after the ninth are cut off, not rounded; all that is kept of them is whether one was
    // nonzero.
    beyond_nanos = beyond_nanos || fraction[i] != '0';
  }
  std::int64_t total = seconds * kNanosPerSecond + nanos;
  if (total == 0 && !beyond_nanos) return std::nullopt;
  // `0.0000000001` has nine zeros and then a 1, so it arrives here as 0 with `beyond_nanos` set
  // and becomes one nanosecond, while `0.000` was refused above.
  if (total == 0) total = 1;  // positive, though below a nanosecond
  return std::chrono::nanoseconds(total);
}

Result<std::optional<std::chrono::nanoseconds>, std::string> zib_timeout() {
  const std::string wanted = "a positive number of seconds such as 30 or 0.5 (at most " +
                             std::to_string(kLongestTimeoutSeconds) + ")";
  const auto read = setting_text(kTimeoutVariable, wanted);
  if (!read) return Err{read.error()};
  const auto& value = *read;
  // Unset is a success that holds no limit, which callers can tell apart from the error of a bad
  // value.
  if (!value) return std::optional<std::chrono::nanoseconds>();
  const auto limit = parse_timeout(*value);
  if (!limit) return Err{bad_value(kTimeoutVariable, *value, wanted)};
  return limit;
}

Result<std::uint64_t, std::string> zib_max_output() {
  constexpr std::string_view kWanted = "a positive whole number of bytes such as 1048576";
  const auto read = setting_text(kMaxOutputVariable, kWanted);
  if (!read) return Err{read.error()};
  const auto& value = *read;
  if (!value) return kDefaultMaxOutput;
  const auto bytes = parse_decimal(*value, std::numeric_limits<std::uint64_t>::max());
  // Zero parses as a number, so it needs its own test to be refused.
  if (!bytes || *bytes == 0) return Err{bad_value(kMaxOutputVariable, *value, kWanted)};
  return *bytes;
}

Result<KeepHome, std::string> keep_home() {
  constexpr std::string_view kWanted = "`failed` or `always`";
  const auto read = setting_text(kKeepHomeVariable, kWanted);
  if (!read) return Err{read.error()};
  const auto& value = *read;
  if (!value) return KeepHome::Never;
  if (*value == "failed") return KeepHome::Failed;
  if (*value == "always") return KeepHome::Always;
  return Err{bad_value(kKeepHomeVariable, *value, kWanted)};
}

Result<bool, std::string> blessing() {
  return on_only_with_one(kBlessVariable,
                          "`1` to write what the tool does into the golden files (or unset)");
}

Result<bool, std::string> leaks_fail() {
  constexpr std::string_view kWanted =
      "`fail` to fail a test whose tools leave processes running, or `note` (or unset)";
  const auto read = setting_text(kLeaksVariable, kWanted);
  if (!read) return Err{read.error()};
  const auto& value = *read;
  // `note` spells out the default, so it gives the same answer as an unset variable.
  if (!value || *value == "note") return false;
  if (*value == "fail") return true;
  return Err{bad_value(kLeaksVariable, *value, kWanted)};
}

Result<bool, std::string> transcript() {
  return on_only_with_one(kTranscriptVariable,
                          "`1` to show every tool run of a failed test (or unset)");
}

// Gives none for unset, empty and unreadable values alike, and callers then use the default tool.
// Telling these apart is left to golden_zib_error, which refuses the last two.
std::optional<std::filesystem::path> golden_zib() {
  const auto value = platform::env_text(kZibVariable);
  if (!value || value->empty()) return std::nullopt;
  std::error_code ec;
  auto path = platform::path_from_text(*value);
  // Made absolute against the current folder, so that the path still names the same file for a
  // child started in another one. If that fails, the path stays as given.
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

std::optional<std::string> golden_zib_error() {
  const std::string wanted = "; it should name the zib to test, a program this user can run.";
  const auto value = platform::env_text(kZibVariable);
  // No text means either unset, which is fine, or not valid text; env_not_text tells which.
  if (!value) {
    const auto shown = platform::env_not_text(kZibVariable);
    if (!shown) return std::nullopt;
    // The settings file names the tool in JSON, whose text cannot hold such a name.
    return std::string(kZibVariable) + " is not valid text (`" + *shown +
           "`), which the settings file cannot name" + wanted;
  }
  if (value->empty()) return std::string(kZibVariable) + " is empty" + wanted;
  // The dereference relies on the checks above: golden_zib gives a path whenever the text is there
  // and not empty.
  if (const auto problem = platform::runnable_file_problem(*golden_zib())) {
    return std::string(kZibVariable) + " is `" + *value + "`, which " + *problem + wanted;
  }
  return std::nullopt;
}

std::optional<std::string> zib_binary_error() {
  // An unset variable is a good result too, so only a value that names no path goes on to the
  // message.
  const auto value = platform::env_path(kZibBinaryVariable);
  if (value) return std::nullopt;
  return std::string(kZibBinaryVariable) + " is `" + value.error() +
         "`, which names no file; it should name the zib of the direct runs.";
}

// Reports the first problem only, in this order. Each `!` tests whether the setting could be read,
// not its value: blessing that is simply off is no error.
std::optional<std::string> settings_error() {
  if (auto tool = golden_zib_error()) return tool;
  if (auto tool = zib_binary_error()) return tool;
  if (const auto most = zib_max_output(); !most) return most.error();
  if (const auto limit = zib_timeout(); !limit) return limit.error();
  if (const auto keep = keep_home(); !keep) return keep.error();
  if (const auto bless = blessing(); !bless) return bless.error();
  if (const auto shown = transcript(); !shown) return shown.error();
  if (const auto leaks = leaks_fail(); !leaks) return leaks.error();
  return std::nullopt;
}

// Must run before the settings are used: ScopedLeakCheck and ScopedTranscript take an unreadable
// setting as off, so a mistyped value would otherwise go unnoticed.
void check_settings() {
  if (const auto error = settings_error()) fatal(*error);
}

}  // namespace gz::golden
