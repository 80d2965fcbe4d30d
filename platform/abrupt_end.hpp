// What the program made and must not leave behind when it ends abruptly (a second ending signal,
// or tests still running when an interrupt's grace is over), before the owners could remove it:
// homes and temporary files.
#pragma once

#include <cstdint>
#include <filesystem>

namespace gz::platform {

/// Held by whoever makes something on disk from just before it is made until it is kept (see
/// remove_at_abrupt_end), so that an abrupt end finds it either kept or not yet made, never in
/// between: the end waits for it.
class MakingRemovable {
 public:
  MakingRemovable();
  ~MakingRemovable();
  MakingRemovable(const MakingRemovable&) = delete;
  MakingRemovable& operator=(const MakingRemovable&) = delete;
};

/// Keeps `path` (a folder with everything in it, or a file) to be removed at an abrupt end; gives
/// the number that forgets it again.
std::uint64_t remove_at_abrupt_end(std::filesystem::path path);

/// Forgets what `id` keeps, once its owner has removed it or handed it on; nothing for 0.
void forget_abrupt_end_removal(std::uint64_t id) noexcept;

/// The abrupt end's removal: every path still kept goes; one that cannot be removed is named on
/// standard error. The processes that may hold files there have been stopped first.
void remove_for_abrupt_end() noexcept;

}  // namespace gz::platform
