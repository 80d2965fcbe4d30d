// JunitFile: the JUnit document written to a file beside the console report.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/console/console_sink.hpp"

namespace gz {

class FileSink;

/// A temporary file in the target's folder that takes the document while the run goes on, and is
/// renamed over the target when it is complete, so that a reader of the target never sees half a
/// document. Removed again when the run ends without committing it; a temporary file that cannot
/// be removed is named on standard error with the system's reason.
class JunitFile {
 public:
  /// Makes the temporary file beside `target`, under a name that nothing may have yet. Fails with
  /// the system's error, naming `target`, when the folder cannot take a new file or `target` is a
  /// folder.
  static Result<std::unique_ptr<JunitFile>, Error> create(const std::filesystem::path& target);

  JunitFile(const JunitFile&) = delete;
  JunitFile& operator=(const JunitFile&) = delete;
  ~JunitFile();

  /// Where the report writes; every write goes straight to the temporary file.
  ConsoleSink& sink();

  /// Closes the temporary file and puts it in the target's place (replacing any file there).
  Result<Unit, Error> commit();

 private:
  JunitFile(std::filesystem::path target, std::filesystem::path temporary,
            std::unique_ptr<FileSink> sink);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::unique_ptr<FileSink> sink_;
  bool committed_ = false;
};

}  // namespace gz
