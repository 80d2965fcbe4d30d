// Tests of the system's own errors: each number's whole message and its kind, on either system.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/system_error.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::platform {
namespace {

// One error number with the kind word expected for it. The Windows rows leave `posix_message`
// null, so only `selftest::system_words` may take that field, never a direct string conversion.
struct SystemErrorRow {
  int code;
  const char* kind;
  const char* posix_message;  // strerror's words; Windows's are in selftest::kWindowsWords
};

// Windows codes: the numbers GetLastError gives.
const std::vector<SystemErrorRow> kWindowsRows = {
    {2, "not found", nullptr},              // ERROR_FILE_NOT_FOUND
    {3, "not found", nullptr},              // ERROR_PATH_NOT_FOUND
    {5, "permission denied", nullptr},      // ERROR_ACCESS_DENIED
    {13, "invalid data", nullptr},          // ERROR_INVALID_DATA
    {32, "resource busy", nullptr},         // ERROR_SHARING_VIOLATION
    {80, "already exists", nullptr},        // ERROR_FILE_EXISTS
    {87, "invalid input", nullptr},         // ERROR_INVALID_PARAMETER
    {109, "broken pipe", nullptr},          // ERROR_BROKEN_PIPE
    {112, "storage full", nullptr},         // ERROR_DISK_FULL
    {145, "directory not empty", nullptr},  // ERROR_DIR_NOT_EMPTY
    {183, "already exists", nullptr},       // ERROR_ALREADY_EXISTS
    {232, "broken pipe", nullptr},          // ERROR_NO_DATA: the pipe's reader has gone
    {1460, "timed out", nullptr},           // ERROR_TIMEOUT
    {121, "timed out", nullptr},            // ERROR_SEM_TIMEOUT
    {267, "not a directory", nullptr},      // ERROR_DIRECTORY
    {1, "other", nullptr},                  // ERROR_INVALID_FUNCTION
    {6, "other", nullptr},                  // ERROR_INVALID_HANDLE
    {21, "other", nullptr},                 // ERROR_NOT_READY, whatever EISDIR's number
};

// The errno macros let each number follow the system being built for. Kinds are coarser than
// numbers: EACCES and EPERM share one kind but keep different messages, so both columns need
// checking.
const std::vector<SystemErrorRow> kPosixRows = {
    {ENOENT, "not found", "No such file or directory"},
    {EACCES, "permission denied", "Permission denied"},
    {EPERM, "permission denied", "Operation not permitted"},
    {EEXIST, "already exists", "File exists"},
    {EPIPE, "broken pipe", "Broken pipe"},
    {ENOSPC, "storage full", "No space left on device"},
    {EISDIR, "is a directory", "Is a directory"},
    {ENOTDIR, "not a directory", "Not a directory"},
    {ETIMEDOUT, "timed out", "Connection timed out"},
    {EIO, "other", "Input/output error"},
};

TEST(SystemErrorTest, MessageIsTheSystemsWholeText) {
  for (const SystemErrorRow& row : selftest::kWindows ? kWindowsRows : kPosixRows) {
    SCOPED_TRACE(row.code);
    const Error error = system_error(row.code, "C:/x");
    const std::string message = selftest::system_words(row.code, row.posix_message);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(describe(error), message);
    // With ENOENT, which is 2 on Linux, the whole text is `at path "C:/x": No such file or
    // directory (os error 2, kind not found)`. The path is only echoed; no file is opened.
    EXPECT_EQ(detailed(error), "at path \"C:/x\": " + message + " (os error " +
                                   std::to_string(row.code) + ", kind " + row.kind + ")");
  }
}

TEST(SystemErrorTest, KindComesFromTheSystemsNumber) {
  for (const SystemErrorRow& row : selftest::kWindows ? kWindowsRows : kPosixRows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(error_kind(system_error(row.code).code), row.kind);
  }
}

TEST(SystemErrorTest, MessageEndsWithTheTextNotALineBreak) {
  // These three numbers are known to Windows and to POSIX systems alike, so one list serves both.
  // Windows's own message texts usually end in a line break, which must be gone by the time
  // `describe` returns.
  for (const int code : {2, 3, 5}) {
    const std::string message = describe(system_error(code));
    // `back()` on an empty string is undefined, so an empty message has to stop the test first.
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
    EXPECT_NE(message.back(), '\r');
    EXPECT_NE(message.back(), ' ');
  }
}

TEST(SystemErrorTest, ANumberTheSystemDoesNotKnowStillReads) {
  // This is 2147483632, still a positive int but far above the numbers in use. The lookup must
  // fall back to some text and to the kind "other" instead of failing.
  const Error error = system_error(0x7FFF'FFF0);
  EXPECT_FALSE(describe(error).empty());
  EXPECT_EQ(error_kind(error.code), "other");
}

// A portable `std::errc` with the number each system should give it and the kind word that number
// maps back to.
struct KindRow {
  std::errc kind;
  int windows_code;
  int posix_code;
  const char* word;
};

TEST(SystemErrorTest, AnErrorOfAKindTakesTheSystemsNumberForIt) {
  const KindRow rows[] = {
      {std::errc::timed_out, 1460, ETIMEDOUT, "timed out"},            // ERROR_TIMEOUT
      {std::errc::file_exists, 183, EEXIST, "already exists"},         // ERROR_ALREADY_EXISTS
      {std::errc::invalid_argument, 87, EINVAL, "invalid input"},      // ERROR_INVALID_PARAMETER
      {std::errc::illegal_byte_sequence, 13, EILSEQ, "invalid data"},  // ERROR_INVALID_DATA
      {std::errc::no_such_file_or_directory, 2, ENOENT, "not found"},  // ERROR_FILE_NOT_FOUND
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.word);
    const Error error = error_of_kind(row.kind, "what went wrong", "p");
    // For `timed_out` the expected number is 1460 on Windows and ETIMEDOUT elsewhere, although the
    // caller passes the same `std::errc` on both.
    const int code = selftest::kWindows ? row.windows_code : row.posix_code;
    EXPECT_EQ(error.code.value(), code);
    // Comparing with a `std::errc` goes through the category's mapping to portable conditions, not
    // through the raw number. On Windows 1460 must therefore still equal `timed_out`, whose own
    // value differs.
    EXPECT_EQ(error.code, row.kind);
    EXPECT_EQ(detailed(error), "at path \"p\": what went wrong (os error " + std::to_string(code) +
                                   ", kind " + row.word + ")");
  }
}

TEST(SystemErrorTest, SameNumberSameError) {
  EXPECT_EQ(system_error(2, "a"), system_error(2, "a"));
  EXPECT_NE(system_error(2, "a"), system_error(3, "a"));
  // Standard error categories compare by object identity, so codes made here match only if
  // `system_error_category()` keeps returning the same object.
  EXPECT_EQ(system_error(2).code.category(), system_error_category());
}

}  // namespace
}  // namespace gz::platform
