// The throw-away home folder: made with its settings file, removed (or kept) with what it holds.
#include "tests/isolated_home.hpp"

#include <exception>
#include <iostream>
#include <new>
#include <system_error>
#include <utility>

#include "platform/abrupt_end.hpp"
#include "platform/ending_signals.hpp"
#include "platform/file.hpp"
#include "platform/file_removal.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "tests/leak_check.hpp"
#include "tests/suite_paths.hpp"
#include "tests/suite_settings.hpp"
#include "tests/unexpected_error.hpp"

namespace gz::golden {

namespace {

// What the end of the message for a home that stays needs at most, written without new memory.
constexpr std::string_view kNoMemoryEnd = "no memory left to name the reason\n";

}  // namespace

IsolatedHome::IsolatedHome(std::filesystem::path path)
    : path_(std::move(path)), failures_when_made_(std::uncaught_exceptions()) {
  // Made before anything can fail, so that the folder goes whatever fails next.
  try {
    unremoved_note_ = "could not remove home folder " +
                      platform::path_text(std::filesystem::path(path_).make_preferred()) + ": ";
    unremoved_note_.reserve(unremoved_note_.size() + kNoMemoryEnd.size());
    abrupt_end_id_ = platform::remove_at_abrupt_end(path_);
  } catch (const std::bad_alloc&) {
    // Without memory now: the folder still goes, only its message or its abrupt end's removal
    // may be missing.
  }
}

IsolatedHome::~IsolatedHome() {
  // Before the folder goes: nothing that the test started may outlive it, nor hold files in it.
  for (platform::ProcessGroup& group : left_running_) group.stop();
  if (path_.empty()) return;
  try {
    remove_or_keep();
  } catch (const std::bad_alloc&) {
    remove_without_memory();
  }
  platform::forget_abrupt_end_removal(abrupt_end_id_);
}

void IsolatedHome::remove_or_keep() const {
  const auto keep = keep_home();
  const bool failing = std::uncaught_exceptions() > failures_when_made_;
  if (keep && (*keep == KeepHome::Always || (*keep == KeepHome::Failed && failing))) {
    const std::string line =
        "kept home folder: " + platform::path_text(std::filesystem::path(path_).make_preferred()) +
        "\n";
    // A test that an ending signal cuts off reports nothing: its kept home is named on the
    // process's standard error instead of its captured output.
    if (platform::ending_signal_arrived()) {
      (void)platform::write_standard(platform::StandardStream::Error, line);
    } else {
      std::cerr << line;
    }
    return;
  }
  // Straight to the process's standard error: a folder left in the temporary folder concerns
  // whoever runs the suite, whether or not the test's own output is shown.
  if (auto removed = platform::remove_tree(path_); !removed) {
    (void)platform::write_standard(platform::StandardStream::Error,
                                   unremoved_note_ + detailed(removed.error()) + "\n");
  }
}

// The removal asks for memory only to word a failure; the message's words were made with the home.
void IsolatedHome::remove_without_memory() noexcept {
  try {
    if (platform::remove_tree(path_)) return;
  } catch (const std::bad_alloc&) {
  }
  if (unremoved_note_.empty()) {  // no memory for it even when the home was made
    (void)platform::write_standard(platform::StandardStream::Error,
                                   "could not remove a home folder: no memory left\n");
    return;
  }
  if (unremoved_note_.capacity() - unremoved_note_.size() < kNoMemoryEnd.size()) {
    (void)platform::write_standard(platform::StandardStream::Error, unremoved_note_);
    (void)platform::write_standard(platform::StandardStream::Error, kNoMemoryEnd);
    return;
  }
  unremoved_note_ += kNoMemoryEnd;  // within the room reserved for it
  (void)platform::write_standard(platform::StandardStream::Error, unremoved_note_);
}

void IsolatedHome::keep(platform::ProcessGroup group) const {
  // What earlier commands left running and has ended since goes first: a long case keeps only
  // the groups in which something still runs.
  platform::ProcessGroup::release_ended(left_running_);
  if (!group.empty()) left_running_.push_back(std::move(group));
}

Result<IsolatedHome, Error> try_make_isolated_home() {
  // Whether the folder exists shows when the home is created in it, with the home's path.
  std::error_code ec;
  std::filesystem::path base = platform::temporary_folder();
  if (!base.is_absolute()) {
    base = std::filesystem::current_path(ec) / base;
    if (ec) return Err{Error{ec, {}, platform::path_text(base)}};
  }

  auto created = [&]() -> Result<IsolatedHome, Error> {
    // An abrupt end of the program finds the folder either not made yet or kept for removal.
    const platform::MakingRemovable making;
    auto folder = platform::create_private_directory_in(base, ".tmp");
    if (!folder) return Err{folder.error()};
    return IsolatedHome(std::move(*folder));  // a copy could fail with the folder made
  }();
  if (!created) return Err{created.error()};
  IsolatedHome isolated(std::move(*created));  // from here on the folder goes whatever fails next

  const auto claude = isolated.path() / ".claude";
  if (auto made = platform::create_folders(claude); !made) return Err{made.error()};

  const auto settings = claude / "settings.json";
  const std::string content = settings_json(slash_text(default_zib_binary()));
  if (auto written = platform::write_file(settings, content); !written) {
    return Err{written.error()};
  }
  return isolated;
}

IsolatedHome make_isolated_home(std::source_location where) {
  auto home = try_make_isolated_home();
  if (!home) fail(unexpected(home.error()), where);
  note_home_made(home->path());
  return std::move(home).value();
}

Environment home_environment(const std::filesystem::path& home, const std::filesystem::path& tool) {
  const std::string tool_text = slash_bytes(tool);
  return {
      {"HOME", platform::path_bytes(home)},
      {"USERPROFILE", platform::path_bytes(home)},
      {"QMR_HOME", platform::path_bytes(home / ".qmr")},
      {"ZIB", tool_text},
      {"LIVE", tool_text + " live"},
  };
}

}  // namespace gz::golden
