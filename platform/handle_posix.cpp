// Closing an OwnedHandle on POSIX: its file descriptor.
#include <unistd.h>

#include <utility>

#include "platform/handle.hpp"

namespace gz::platform {

void OwnedHandle::close() {
  if (valid()) ::close(static_cast<int>(std::exchange(value_, kInvalid)));
}

}  // namespace gz::platform
