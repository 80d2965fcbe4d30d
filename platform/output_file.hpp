// OutputFile: a file written through the system's own calls, so that every failure is the
// system's error with its number, message and kind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/handle.hpp"

namespace gz::platform {

class OutputFile {
 public:
  enum class Creation {
    /// Creates the file, or empties the one already there.
    CreateOrEmpty,
    /// Creates the file; fails when anything (a file, a folder, a link) has that name already,
    /// so that nothing planted there is followed or overwritten.
    New,
  };

  /// Opens `path` for writing. Errors name `path`.
  static Result<OutputFile, Error> create(const std::filesystem::path& path, Creation creation);

  /// Writes all of `bytes` straight to the file, in one write where the system takes it whole.
  Result<Unit, Error> write_all(std::string_view bytes);

  /// Closes the file; some systems report a failed write only then.
  Result<Unit, Error> close();

 private:
  OutputFile(OwnedHandle handle, std::string path_text)
      : handle_(std::move(handle)), path_text_(std::move(path_text)) {}

  OwnedHandle handle_;
  std::string path_text_;
};

/// Fails with the system's error for writing a file in a folder's place (the one that creating
/// such a file gives) when `path` names a folder; succeeds otherwise, also when nothing is there.
Result<Unit, Error> refuse_folder(const std::filesystem::path& path);

}  // namespace gz::platform
