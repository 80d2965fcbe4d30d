// The memory behind a CapturedBytes: one region mapped from the system that grows keeping its
// bytes where the system allows it without a copy.
#pragma once

#include <cstddef>

namespace gz::platform {

/// Grows the region at `data` (`capacity` bytes; null and 0 for none yet) to at least `wanted`
/// bytes, keeping its first `used` bytes. Updates `data` and `capacity`; false, with the region
/// left as it was, when the system refuses.
bool grow_capture_region(char*& data, std::size_t& capacity, std::size_t used, std::size_t wanted);

/// Gives a region back: to the system, or on Linux, when it is small, to a later capture that
/// asks for no more than it holds; nothing for null.
void release_capture_region(char* data, std::size_t capacity);

}  // namespace gz::platform
