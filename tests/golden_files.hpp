// The golden files a case compares with: `<golden name>.exitcode` and `<golden name>.stdout`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "common/decimal_number.hpp"
#include "common/result.hpp"

namespace gz::golden {

/// The golden file of `golden_name` with `extension` (".exitcode", ".stdout") in the golden folder.
std::filesystem::path golden_file(std::string_view golden_name, std::string_view extension);

/// Trimmed signed 32-bit decimal: optional sign, then digits only.
Result<std::int32_t, NumberError> parse_exit_code(std::string_view text);

/// The exit code in `<golden name>.exitcode`, or a failure of the test at `where`.
std::int32_t expected_exit_code(std::string_view golden_name,
                                std::source_location where = std::source_location::current());
/// The bytes of `<golden name>.stdout`, or a failure of the test at `where`.
std::string expected_stdout(std::string_view golden_name,
                            std::source_location where = std::source_location::current());

}  // namespace gz::golden
