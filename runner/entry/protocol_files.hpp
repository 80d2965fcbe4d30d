// The files of an outside runner's test protocol that a run makes: the shard status file, which
// says that the suite runs only its shard, and the marker of an early end.
#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "common/result.hpp"
#include "runner/options/run_options.hpp"

namespace gz {

/// Makes the shard status file (TEST_SHARD_STATUS_FILE) of `options` (empty; an empty regular file
/// there stays one), when it is set and not empty. Anything but a regular file at that path is
/// refused (see platform::refuse_all_but_file); errors are the system's, naming the path.
Result<Unit, Error> touch_shard_status_file(const RunOptions& options);

/// The premature-exit file of the options (TEST_PREMATURE_EXIT_FILE), when it is set and not empty:
/// made when the run begins, removed when the marker goes at the run's ordinary end (passed or
/// failed), so that it stays behind only when the program ended before (a kill, a signal, a fatal
/// end of the runner thread, a crash).
class PrematureExitMarker {
 public:
  /// Makes the file as touch_shard_status_file does; nothing when the variable is unset or empty.
  static Result<PrematureExitMarker, Error> make(const RunOptions& options);

  PrematureExitMarker(PrematureExitMarker&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.reset();
  }
  PrematureExitMarker& operator=(PrematureExitMarker&&) = delete;
  PrematureExitMarker(const PrematureExitMarker&) = delete;
  PrematureExitMarker& operator=(const PrematureExitMarker&) = delete;
  /// Removes the file; one that stays is named on standard error with the system's reason.
  ~PrematureExitMarker();

 private:
  explicit PrematureExitMarker(std::optional<std::filesystem::path> path)
      : path_(std::move(path)) {}

  std::optional<std::filesystem::path> path_;
};

}  // namespace gz
