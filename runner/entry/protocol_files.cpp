// The shard status file and the marker of an early end.
#include "runner/entry/protocol_files.hpp"

#include <new>
#include <string>
#include <utility>

#include "platform/file.hpp"
#include "platform/file_removal.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/options/run_options.hpp"

namespace gz {
namespace {

// An empty regular file at `path`, made anew or emptied.
Result<Unit, Error> empty_file(const std::filesystem::path& path) {
  auto file = platform::OutputFile::create(path, platform::OutputFile::Creation::CreateOrEmpty);
  if (!file) return Err{file.error()};
  // The result of closing is handed back, so an error that shows only then still fails the call.
  return file->close();
}

}  // namespace

Result<Unit, Error> touch_shard_status_file(const RunOptions& options) {
  if (!options.shard_status_file) return Unit{};
  return empty_file(*options.shard_status_file);
}

Result<PrematureExitMarker, Error> PrematureExitMarker::make(const RunOptions& options) {
  auto path = options.premature_exit_file;
  if (path) {
    // The file comes before the marker object: when making it fails, no destructor runs that would
    // try to remove it.
    if (auto made = empty_file(*path); !made) return Err{made.error()};
  }
  return PrematureExitMarker(std::move(path));
}

PrematureExitMarker::~PrematureExitMarker() {
  // Empty when no file was asked for, and after a move, so only the last holder removes the file.
  if (!path_) return;
  if (auto removed = platform::remove_file(*path_); !removed) {
    // Building the message allocates, and an exception leaving a destructor would end the program.
    // The fallback is a fixed text that needs no string put together.
    try {
      (void)platform::write_standard(
          platform::StandardStream::Error,
          "could not remove the premature-exit file: " + detailed(removed.error()) + "\n");
    } catch (const std::bad_alloc&) {
      (void)platform::write_standard(
          platform::StandardStream::Error,
          "could not remove the premature-exit file, and no memory was left to name it\n");
    }
  }
}

}  // namespace gz
