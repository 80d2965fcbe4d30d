// Files: reading one whole, writing one through the system's own calls, so that every failure is
// the system's error with its number, message and kind, and replacing one in a single step.
#pragma once

#include <cstdint>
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
    /// Creates the file, or empties the regular file already there; anything else at the path
    /// (a folder, a link, a device, a FIFO, a socket) is refused (see refuse_all_but_file).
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

  /// Gives the file the permissions of the regular file at `other` (POSIX: its owner and group
  /// where the process may set them, then its mode bits), so that a file that takes its place
  /// changes nothing but its content; nothing when no file is there, and nothing on Windows,
  /// whose new file inherits its folder's.
  Result<Unit, Error> take_permissions_of(const std::filesystem::path& other);

 private:
  OutputFile(OwnedHandle handle, std::string path_text)
      : handle_(std::move(handle)), path_text_(std::move(path_text)) {}

  OwnedHandle handle_;
  std::string path_text_;
};

/// Fails with the system's error for writing a file in a folder's place (the one that creating
/// such a file gives) when `path` names a folder; succeeds otherwise, also when nothing is there.
Result<Unit, Error> refuse_folder(const std::filesystem::path& path);

/// Succeeds when nothing or a regular file is at `path`; fails as refuse_folder for a folder, and
/// for anything else there (a link, which is never followed, a device, a FIFO, a socket) with an
/// error of kind invalid input that says what it is: "it is a FIFO, not a regular file". A file
/// that the program writes or replaces at a path its caller names goes through this first, so
/// that no node of the system's, no pipe and nothing a link points at is written or replaced.
Result<Unit, Error> refuse_all_but_file(const std::filesystem::path& path);

/// Succeeds when nothing, or anything but a regular file, is at `path`, or a regular file that
/// its owner may write; fails with an error of kind permission denied, "it is read-only", for a
/// regular file without write permission for its owner (POSIX: no owner write bit, as 0444;
/// Windows: the read-only attribute). A superuser may replace such a file: what the program
/// replaces for its user goes through this first, so that it never does.
Result<Unit, Error> refuse_read_only(const std::filesystem::path& path);

/// Whether `a` and `b` name one file or folder, links followed (POSIX: the same device and
/// inode; Windows: the same volume and file index), however each is spelled; false when either
/// cannot be looked at.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

/// The whole content of a file, or the system's error for opening or reading it. What is not a
/// regular file once a link is followed (a FIFO, a device, a socket) is refused as by
/// refuse_all_but_file, so that reading never waits for a writer.
Result<std::string, Error> read_file(const std::filesystem::path& path);

/// Creates the file or empties an existing one, then writes all of `bytes` (in one write where the
/// system takes it whole); gives the system's error for whichever step failed.
Result<Unit, Error> write_file(const std::filesystem::path& path, std::string_view bytes);

/// Puts the file `from` in the place of `to` in one step, replacing a file there: a reader of `to`
/// sees the old content or the new, never a part. Both must be in the same folder's file system.
Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

/// A new content for a file, written to a file of its own beside the target and put in the
/// target's place in one step when it is complete (see replace_file). The file beside is made new:
/// whatever someone planted under its name (a file, a link) makes the creation fail and stays
/// untouched. Removed again when the replacement goes without being committed. Every error names
/// the target, not the file beside it.
class FileReplacement {
 public:
  /// Makes the file beside `target`, under a name drawn from the system's random source, with
  /// the permissions of the file there. Fails when anything but a regular file is at `target`
  /// (see refuse_all_but_file) or with the system's error when its folder cannot take a new file.
  static Result<FileReplacement, Error> create(const std::filesystem::path& target);
  /// The same under the name that `tag` gives (see temporary_beside).
  static Result<FileReplacement, Error> create(const std::filesystem::path& target,
                                               std::uint64_t tag);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  /// Writes all of `bytes` straight to the file beside the target.
  Result<Unit, Error> write_all(std::string_view bytes);

  /// Closes the file beside the target and puts it in the target's place. What the target is
  /// is looked at again first: anything but a regular file put there since the replacement was
  /// made (a link, a device, a FIFO, a folder) is refused as `create` refuses it, and stays.
  Result<Unit, Error> commit();

 private:
  FileReplacement(OutputFile file, std::filesystem::path target, std::filesystem::path temporary,
                  std::uint64_t abrupt_end_id);

  Result<Unit, Error> naming_target(Result<Unit, Error> result) const;

  OutputFile file_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  // The temporary's place among what an abrupt end removes (platform/abrupt_end.hpp).
  std::uint64_t abrupt_end_id_ = 0;
  bool done_ = false;
};

/// The name in `target`'s folder that a replacement of `target` under `tag` writes first: the
/// target's name, a dot, `tag` as 16 hexadecimal digits and ".tmp". In the same folder, so that
/// putting it in the target's place never crosses file systems.
std::filesystem::path temporary_beside(const std::filesystem::path& target, std::uint64_t tag);

/// Removes the file beside a replacement's target (FileReplacement::temporary), as the
/// replacement does when it goes uncommitted; also from another thread as the program ends,
/// while the replacement may still write or commit it: a file already gone is fine, one that
/// stays is named on standard error with the system's reason.
void remove_temporary(const std::filesystem::path& temporary);

/// Gives the file at `target` the content `bytes` through a FileReplacement.
Result<Unit, Error> replace_file_content(const std::filesystem::path& target,
                                         std::string_view bytes);

}  // namespace gz::platform
