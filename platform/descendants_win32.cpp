// Leftover descendants on Windows: every contained child runs in a job that allows no breakaway,
// so whatever it starts stays in the job and ends with it. Nothing is left to adopt or stop.
#include "platform/descendants.hpp"

namespace gz::platform {

bool adopt_orphans() {
  return true;
}

std::size_t stop_descendants() {
  return 0;
}

StoppedProcesses stop_descendants_with(std::string_view /*variable*/, std::string_view /*value*/) {
  return {};
}

std::size_t stop_descendants_within(std::chrono::milliseconds /*budget*/) {
  return 0;
}

}  // namespace gz::platform
