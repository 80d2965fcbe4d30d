// Call stacks on Windows: no stack walk.
#include "platform/diagnostics.hpp"

namespace gz::platform {

std::vector<std::string> stack_trace() {
  // Frames without symbols would be bare addresses: no report is better for them.
  return {};
}

}  // namespace gz::platform
