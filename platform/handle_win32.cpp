// Closing an OwnedHandle on Windows: its HANDLE.
#include <utility>

#include "platform/handle.hpp"
#include "platform/win32_calls.hpp"

namespace gz::platform {

void OwnedHandle::close() {
  if (valid()) ::CloseHandle(as_handle(std::exchange(value_, kInvalid)));
}

}  // namespace gz::platform
