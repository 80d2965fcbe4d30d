// The gate between contained starts and the stop of an ending signal, the same on every system.
#include <shared_mutex>

#include "platform/contained_groups.hpp"

namespace gz::platform {
namespace {

std::shared_mutex& start_gate() {
  static std::shared_mutex gate;
  return gate;
}

}  // namespace

GroupStart::GroupStart() {
  start_gate().lock_shared();
}

GroupStart::~GroupStart() {
  start_gate().unlock_shared();
}

StartsHeldBack::StartsHeldBack() {
  start_gate().lock();
}

StartsHeldBack::~StartsHeldBack() {
  start_gate().unlock();
}

}  // namespace gz::platform
