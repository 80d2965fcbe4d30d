// Whether a path names a program that this user can start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gz::platform {

/// Why starting `path` as a program would fail for this user, in a few words that follow the
/// path in a message ("does not exist", "is a folder", "is not a regular file", "is not
/// executable by this user", and on POSIX for a script whose `#!` line names a missing program
/// "is a script whose interpreter `/usr/bin/x` does not exist"); none when nothing is in the way.
/// The file is looked at, never started.
std::optional<std::string> runnable_file_problem(const std::filesystem::path& path);

}  // namespace gz::platform
