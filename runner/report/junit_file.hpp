// JunitFile: the JUnit document written to a file beside the console report.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/file.hpp"
#include "runner/console/byte_output.hpp"

namespace gz {

/// A new file in the target's folder that takes the document while the run goes on, and is put
/// in the target's place when it is complete, so that a reader of the target never sees half a
/// document (see platform::FileReplacement). Removed again when the run ends without committing
/// it. Every write goes straight to the file; errors name the target.
class JunitFile final : public ByteOutput {
 public:
  /// Makes the file beside `target`. Fails with the system's error, naming `target`, when the
  /// folder cannot take a new file or `target` is a folder.
  static Result<std::unique_ptr<JunitFile>, Error> create(const std::filesystem::path& target);

  Result<Unit, Error> write_all(std::string_view bytes) override;
  Result<Unit, Error> flush() override { return Unit{}; }  // nothing waits in a buffer

  /// Closes the file and puts it in the target's place (replacing any file there).
  Result<Unit, Error> commit();

 private:
  explicit JunitFile(platform::FileReplacement replacement)
      : replacement_(std::move(replacement)) {}

  platform::FileReplacement replacement_;
};

}  // namespace gz
