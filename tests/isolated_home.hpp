// The throw-away home folder a case runs the tool in, and the variables that point a child at it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/process.hpp"

namespace gz::golden {

using Environment = std::vector<std::pair<std::string, std::string>>;

/// A fresh folder in the system's temporary folder, removed with everything in it when it goes.
/// The groups of the commands made for it (see ZibCommand) are stopped first: nothing that the
/// test started outlives it, nor holds files in it. With GOLDEN_KEEP_HOME the folder stays
/// (`always`, or `failed` when the home goes while its test fails) and its path is written to
/// standard error, the test's captured output. A folder that cannot be removed (whatever stays
/// in it) is named on the process's standard error with the system's reason; with no memory left
/// for the reason's words, the folder is removed all the same and the message says so.
class IsolatedHome {
 public:
  explicit IsolatedHome(std::filesystem::path path);
  IsolatedHome(IsolatedHome&& other) noexcept
      : path_(std::exchange(other.path_, {})),
        failures_when_made_(other.failures_when_made_),
        left_running_(std::move(other.left_running_)),
        unremoved_note_(std::move(other.unremoved_note_)),
        abrupt_end_id_(std::exchange(other.abrupt_end_id_, 0)) {}
  IsolatedHome& operator=(IsolatedHome&&) = delete;
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;
  ~IsolatedHome();

  const std::filesystem::path& path() const { return path_; }

  /// Keeps what a command made for this home left running (a receiver that a later command of
  /// the same test talks to) until the home goes, or until nothing of it runs any more, which
  /// each later call looks at first. Const: what runs in a home is not its value.
  void keep(platform::ProcessGroup group) const;

 private:
  std::filesystem::path path_;
  // Failures in flight when the home was made: more when it goes means its test is failing.
  int failures_when_made_;
  mutable std::vector<platform::ProcessGroup> left_running_;
  // The start of the message for a folder that stays, made with the home, with room for its end:
  // written without asking for memory when there is none left.
  std::string unremoved_note_;
  // Its place among what an abrupt end of the program removes (see platform/abrupt_end.hpp).
  std::uint64_t abrupt_end_id_ = 0;

  void remove_or_keep() const;
  void remove_without_memory() noexcept;
};

/// Makes a home with its settings file, or gives the error that prevented it.
Result<IsolatedHome, Error> try_make_isolated_home();
/// Makes a home with its settings file, or fails the test at `where`.
IsolatedHome make_isolated_home(std::source_location where = std::source_location::current());

/// The five variables that point a child at `home` and at the tool `tool`.
Environment home_environment(const std::filesystem::path& home, const std::filesystem::path& tool);

}  // namespace gz::golden
