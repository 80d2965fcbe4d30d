// Tests of the detailed form of errors: the kind a reader can act on, on every system.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "common/error.hpp"
#include "platform/system_error.hpp"

namespace gz {
namespace {

// Checks how error codes become the kind words and the one-line details a reader sees. A table
// pairs portable conditions with their kinds, a search finds the system's own code for a missing
// file, and the last test builds whole messages from Error values.
struct KindRow {
  std::errc condition;
  const char* kind;
};

TEST(ErrorKind, PortableConditionsNameTheirKind) {
  const KindRow rows[] = {
      {std::errc::no_such_file_or_directory, "not found"},
      {std::errc::permission_denied, "permission denied"},
      {std::errc::broken_pipe, "broken pipe"},
      {std::errc::no_space_on_device, "storage full"},
      {std::errc::file_exists, "already exists"},
      {std::errc::timed_out, "timed out"},
      {std::errc::illegal_byte_sequence, "invalid data"},
      {std::errc::invalid_argument, "invalid input"},
      {std::errc::bad_address, "other"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(error_kind(std::make_error_code(row.condition)), row.kind) << row.kind;
  }
}

TEST(ErrorKind, TheSystemsOwnCodeHasTheKindOfItsCondition) {
  // The system's code for a missing file, whatever its number on this system.
  std::error_code system_missing;
  // Tries 1 to 199 and stops at the first match, since a found code is nonzero and so converts to
  // true.
  for (int value = 1; value < 200 && !system_missing; ++value) {
    const std::error_code candidate(value, platform::system_error_category());
    if (candidate == std::errc::no_such_file_or_directory) system_missing = candidate;
  }
  // Without a match the code would still be zero, which means success, and the next check would
  // say nothing about missing files.
  ASSERT_TRUE(system_missing);
  EXPECT_EQ(error_kind(system_missing), "not found");
}

TEST(ErrorDetails, PathDescriptionNumberAndKind) {
  const Error error{std::make_error_code(std::errc::permission_denied), "cannot create", "/tmp/x"};
  EXPECT_EQ(detailed(error), "at path \"/tmp/x\": cannot create (os error " +
                                 std::to_string(static_cast<int>(std::errc::permission_denied)) +
                                 ", kind permission denied)");
  // With no description or path, the code's own message takes the description's place and the "at
  // path" part is left out.
  const Error bare{std::make_error_code(std::errc::broken_pipe), {}, {}};
  EXPECT_EQ(detailed(bare), bare.code.message() + " (os error " +
                                std::to_string(bare.code.value()) + ", kind broken pipe)");
}

}  // namespace
}  // namespace gz
