// Formatting of Error values.
#include "common/error.hpp"

#include <utility>

namespace gz {
namespace {

// The kinds a reader acts on, by the portable condition of the code; the system's own codes
// (errno values, Windows error numbers) reach these through their category's conditions.
constexpr std::pair<std::errc, const char*> kKindWords[] = {
    {std::errc::no_such_file_or_directory, "not found"},
    {std::errc::permission_denied, "permission denied"},
    {std::errc::operation_not_permitted, "permission denied"},
    {std::errc::broken_pipe, "broken pipe"},
    {std::errc::file_exists, "already exists"},
    {std::errc::no_space_on_device, "storage full"},
    {std::errc::timed_out, "timed out"},
    {std::errc::interrupted, "interrupted"},
    {std::errc::invalid_argument, "invalid input"},
    {std::errc::illegal_byte_sequence, "invalid data"},
    {std::errc::is_a_directory, "is a directory"},
    {std::errc::not_a_directory, "not a directory"},
    {std::errc::read_only_file_system, "read-only filesystem"},
    {std::errc::directory_not_empty, "directory not empty"},
    {std::errc::resource_unavailable_try_again, "would block"},
    {std::errc::not_enough_memory, "out of memory"},
    {std::errc::not_supported, "unsupported"},
    {std::errc::function_not_supported, "unsupported"},
    {std::errc::filename_too_long, "invalid filename"},
    {std::errc::device_or_resource_busy, "resource busy"},
    {std::errc::text_file_busy, "executable file busy"},
    {std::errc::connection_refused, "connection refused"},
    {std::errc::connection_reset, "connection reset"},
};

}  // namespace

// An empty description counts as unset; the wording then comes from the category of the code.
std::string describe(const Error& error) {
  return error.description.empty() ? error.code.message() : error.description;
}

// Scans the table in order and returns the word of the first condition that matches. The view
// points at a string literal, so it stays valid after the call.
std::string_view error_kind(const std::error_code& code) {
  for (const auto& [condition, word] : kKindWords) {
    // Comparing an error_code with an errc asks the categories whether the two are equivalent, so
    // a system code with a different number can still match a portable condition.
    if (code == condition) return word;
  }
  return "other";
}

// A description replaces only the message: number and kind still come from the code. An Error with
// a description but a default code therefore ends in "(os error 0, kind other)".
std::string detailed(const Error& error) {
  std::string text;
  if (!error.path.empty()) text += "at path \"" + error.path + "\": ";
  text += describe(error);
  text += " (os error " + std::to_string(error.code.value()) + ", kind ";
  text += error_kind(error.code);
  text += ")";
  return text;
}

}  // namespace gz
