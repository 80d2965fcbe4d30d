// Leftover descendants on POSIX systems other than Linux: they offer no way to adopt orphans
// (no child subreaper), so nothing is adopted and nothing is stopped.
#include "platform/descendants.hpp"

namespace gz::platform {

bool adopt_orphans() {
  return false;
}

std::size_t stop_descendants() {
  return 0;
}

std::size_t stop_descendants_within(std::chrono::milliseconds /*budget*/) {
  return 0;
}

}  // namespace gz::platform
