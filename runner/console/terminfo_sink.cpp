// TerminfoSink: colours written as the terminal description's parameterised strings ask.
#include "runner/console/terminfo_sink.hpp"

#include <system_error>

#include "platform/system_error.hpp"

namespace gz {
namespace {

// Turns colour requests into the byte sequences a terminal description gives for them. A request
// picks a capability string, write_capability expands it, without_delays strips the waiting marks,
// and the rest goes to the same output as ordinary text. The colour count is worked out once, at
// construction, and bounds each later request. The static variables live in the sink, so a value
// that one expansion stores is there for the next.
std::uint32_t color_count_of(const TermDescription& description) {
  const auto colors = description.numbers.find("colors");
  if (colors == description.numbers.end()) return 0;
  if (!description.strings.contains("setaf") || !description.strings.contains("setab")) return 0;
  return colors->second;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

/// The length of the delay "$<digits[.digit][*][/]>" at the start of `text`, or 0.
std::size_t delay_length(std::string_view text) {
  if (!text.starts_with("$<")) return 0;
  std::size_t at = 2;
  const std::size_t digits_start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  // At least one digit is required, so "$<>" and "$<*>" stay as text.
  if (at == digits_start) return 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (at < text.size() && is_digit(text[at])) ++at;
  }
  if (at < text.size() && text[at] == '*') ++at;
  if (at < text.size() && text[at] == '/') ++at;
  if (at >= text.size() || text[at] != '>') return 0;
  return at + 1;
}

}  // namespace

std::string without_delays(std::string_view bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::size_t delay = delay_length(bytes.substr(at)); delay != 0) {
      at += delay;
    } else {
      kept += bytes[at++];
    }
  }
  return kept;
}

TerminfoSink::TerminfoSink(ByteOutput& output, TermDescription description)
    : output_(output),
      description_(std::move(description)),
      color_count_(color_count_of(description_)) {}

Result<Unit, Error> TerminfoSink::write_all(std::string_view bytes) {
  return output_.write_all(bytes);
}

Result<Unit, Error> TerminfoSink::flush() {
  return output_.flush();
}

Result<bool, Error> TerminfoSink::set_foreground(std::uint32_t color) {
  // With 8 colours, 12 becomes 4 and passes the next check; with 16 it stays 12. With a count of 0
  // it becomes 4 and is still refused.
  if (color >= 8 && color <= 15 && color >= color_count_) color -= 8;
  if (color >= color_count_) return false;
  const auto setaf = description_.strings.find("setaf");
  if (setaf == description_.strings.end()) return false;
  const TermValue parameter = static_cast<std::int32_t>(color);
  if (auto written = write_capability(setaf->second, {&parameter, 1}); !written) {
    return Err{written.error()};
  }
  return true;
}

Result<bool, Error> TerminfoSink::reset_color() {
  for (const std::string_view name : {"sgr0", "sgr", "op"}) {
    const auto found = description_.strings.find(name);
    if (found == description_.strings.end()) continue;
    // A failure here ends the reset; the later names are not tried.
    if (auto written = write_capability(found->second, {}); !written) return Err{written.error()};
    return true;
  }
  return false;
}

Result<Unit, Error> TerminfoSink::write_capability(std::string_view capability,
                                                   std::span<const TermValue> parameters) {
  auto expanded = expand_parameterized(capability, parameters, static_variables_);
  if (!expanded) {
    return Err{platform::error_of_kind(std::errc::illegal_byte_sequence,
                                       "invalid data: terminal capability: " + expanded.error())};
  }
  // Delays are removed after the expansion, so one whose digits come from a parameter is caught
  // too.
  return output_.write_all(without_delays(*expanded));
}

}  // namespace gz
