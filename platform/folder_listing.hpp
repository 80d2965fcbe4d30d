// The names in a folder, read through the system's own calls so that a failure is the system's
// error with its number, message and kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

/// One entry of a folder: its name, and whether it is a regular file (not a link to one).
struct FolderEntry {
  std::string name;
  bool regular_file = false;
};

/// The entries of `path` other than "." and "..", in no particular order, or the system's error
/// for opening or reading it. Errors name `path`.
Result<std::vector<FolderEntry>, Error> folder_entries(const std::filesystem::path& path);

}  // namespace gz::platform
