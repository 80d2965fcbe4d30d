// A case's checks against its golden files, each of which blesses the file first when asked to.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "tests/zib_command.hpp"

namespace gz::golden {

/// With GOLDEN_BLESS=1, writes `code` (signed decimal and a line feed) into
/// `<golden name>.exitcode`, so that the comparison that follows holds; fails the test at `where`
/// with the system's error when the file cannot be written. Does nothing otherwise.
void bless_exit_code(std::string_view golden_name, std::int32_t code,
                     std::source_location where = std::source_location::current());
/// The same for the exact bytes of `<golden name>.stdout`.
void bless_stdout(std::string_view golden_name, std::string_view bytes,
                  std::source_location where = std::source_location::current());

/// With GOLDEN_BLESS=1, the message that names the first golden file (a `.exitcode` or `.stdout`
/// entry of the golden folder) that blessing may not replace, since it is not a regular file: a
/// link, a device, a FIFO, a socket, a folder. None otherwise, and none without blessing.
std::optional<std::string> unblessable_golden_file();

/// Blesses the run's exit code into `<golden name>.exitcode` (see bless_exit_code), then fails
/// the test at `where` with "exit code mismatch for <golden name>" when it differs from the one
/// there.
void check_exit_code(std::string_view golden_name, const CapturedRun& run,
                     std::source_location where = std::source_location::current());
/// Blesses the run's standard output into `<golden name>.stdout`, then fails the test at `where`
/// when it differs from those bytes, both shown as byte lists; with a transcript, a line diff of
/// the golden bytes against the run's follows its blocks.
void check_stdout(std::string_view golden_name, const CapturedRun& run,
                  std::source_location where = std::source_location::current());

}  // namespace gz::golden
