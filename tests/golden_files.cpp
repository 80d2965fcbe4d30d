// The golden files: where each lies, and what it holds, read as the comparisons need it.
#include "tests/golden_files.hpp"

#include <utility>

#include "common/utf8.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "tests/suite_paths.hpp"
#include "tests/unexpected_error.hpp"

namespace gz::golden {
namespace {

std::string read_failure_text(const std::filesystem::path& path, const Error& error) {
  return "Failed to read " + platform::path_text(path) + ": " + describe(error) + " (os error " +
         std::to_string(error.code.value()) + ")";
}

}  // namespace

std::filesystem::path golden_file(std::string_view golden_name, std::string_view extension) {
  // The extension is appended as text. Replacing it through the path would cut a name at its last
  // dot: v1.2 must give v1.2.stdout, not v1.stdout.
  return golden_dir() / (std::string(golden_name) + std::string(extension));
}

// Trims white space, takes one optional sign, then reads the digits as an unsigned magnitude.
// "-7\n" gives -7, white space alone gives Empty, and a lone "-" gives InvalidDigit.
Result<std::int32_t, NumberError> parse_exit_code(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return Err{NumberError::Empty};
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  // One sign only: the digits must follow at once.
  if (text.empty() || text.front() == '+') return Err{NumberError::InvalidDigit};
  // The negative range reaches one further than the positive: 2147483648 is accepted after a minus
  // sign and is TooLarge without one.
  const std::uint64_t magnitude_limit = negative ? 2147483648U : 2147483647U;
  const auto magnitude = parse_decimal(text, magnitude_limit);
  if (!magnitude) {
    if (magnitude.error() == NumberError::InvalidDigit) return Err{NumberError::InvalidDigit};
    return Err{negative ? NumberError::TooSmall : NumberError::TooLarge};
  }
  // Negated in 64 bits, because 2147483648 does not fit in 32 bits until it has become
  // -2147483648.
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t expected_exit_code(std::string_view golden_name, std::source_location where) {
  const auto path = golden_file(golden_name, ".exitcode");
  const auto bytes = platform::read_file(path);
  // The lines below dereference the result, so they count on fail not returning.
  if (!bytes) fail(read_failure_text(path, bytes.error()), where);
  if (!is_valid_utf8(*bytes)) {
    fail("Failed to read " + platform::path_text(path) + ": stream did not contain valid UTF-8",
         where);
  }
  const auto code = parse_exit_code(*bytes);
  if (!code) {
    fail(std::string(kUnexpectedError) +
             ": invalid exit code: " + std::string(number_error_text(code.error())),
         where);
  }
  return *code;
}

// Unlike the exit code, the bytes are neither checked for UTF-8 nor trimmed, so a golden output
// may hold any bytes and its final line feed counts.
std::string expected_stdout(std::string_view golden_name, std::source_location where) {
  const auto path = golden_file(golden_name, ".stdout");
  auto bytes = platform::read_file(path);
  if (!bytes) fail(read_failure_text(path, bytes.error()), where);
  return std::move(bytes).value();
}

}  // namespace gz::golden
