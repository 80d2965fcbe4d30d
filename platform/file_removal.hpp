// Removing what the program made: files and whole folders, with the system's reason when
// something stays.
#pragma once

#include <filesystem>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

/// Removes `path` with everything in it (a file or a link: just that entry). A path that is not
/// there is already removed. Goes on past an entry that cannot be removed, so that as little as
/// possible stays, and gives the system's error for the first one, naming that entry. On Windows
/// an entry that a process still holds, or whose deletion is still pending, is tried again for a
/// short while before it counts as failed; a read-only file is removed too.
Result<Unit, Error> remove_tree(const std::filesystem::path& path);

/// Removes the file `path`, retried as remove_tree retries; a file that is not there is fine.
Result<Unit, Error> remove_file(const std::filesystem::path& path);

}  // namespace gz::platform
