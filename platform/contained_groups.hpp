// The groups of contained children that are alive (POSIX process groups, Windows jobs): the one
// registry that an ending signal reaches. ProcessGroup and the child runner keep it current.
#pragma once

#include <cstdint>

#include "platform/ending_signal.hpp"

namespace gz::platform {

/// Held by a contained start from before its child starts until its group is remembered, so that
/// the stop of an ending signal (which holds StartsHeldBack) finds the child either remembered or
/// not yet started, never in between.
class GroupStart {
 public:
  GroupStart();
  ~GroupStart();
  GroupStart(const GroupStart&) = delete;
  GroupStart& operator=(const GroupStart&) = delete;
};

/// Keeps every contained start waiting while it lives.
class StartsHeldBack {
 public:
  StartsHeldBack();
  ~StartsHeldBack();
  StartsHeldBack(const StartsHeldBack&) = delete;
  StartsHeldBack& operator=(const StartsHeldBack&) = delete;
};

/// Adds a group that a signal must reach: the POSIX group's number, or the Windows job's handle.
/// After stop_contained_groups the group is stopped at once instead.
void remember_group(std::intptr_t group);

/// Removes a group before its number or handle can name another, once its ProcessGroup has
/// killed it (POSIX: the group is then known as killed; see is_killed_group).
void forget_group(std::intptr_t group);

/// Removes a group whose processes have all ended by themselves, before its number or handle can
/// name another: nothing of it is left to stop, nor to be known as killed.
void forget_ended_group(std::intptr_t group);

/// Whether an ending signal has stopped the contained groups: from then on no contained child may
/// start, as nothing it started before being stopped would be looked for. Ask while holding a
/// GroupStart.
bool contained_groups_stopped();

/// Passes `signal` to every remembered group (POSIX) and kills them all; from then on a group is
/// killed as it is remembered.
void stop_contained_groups(EndingSignal signal);

/// Whether `group` is the POSIX process group of a contained child whose run or whose
/// ProcessGroup still holds it. Always false on Windows, which keeps its children in jobs.
bool is_held_group(std::int64_t group);

/// Whether `group` is the POSIX process group of a contained child whose ProcessGroup, or an
/// ending signal's stop, has killed it: a process still found in it is dying, not left behind.
/// Always false on Windows.
bool is_killed_group(std::int64_t group);

}  // namespace gz::platform
