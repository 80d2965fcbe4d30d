// Memory for large captures, straight from the system.
#pragma once

#include <cstddef>

namespace gz::platform {

/// Asks the system to back the whole 2 MiB pages inside [data, data + size) with huge pages.
/// Only advice: where the system has none to give, or no such advice, nothing changes.
void advise_huge_pages(void* data, std::size_t size);

/// `size` bytes of fresh, zeroed memory mapped from the system, advised for huge pages; null when
/// the system refuses.
char* map_capture_memory(std::size_t size);

/// Gives memory from map_capture_memory back to the system.
void unmap_capture_memory(char* data, std::size_t size);

}  // namespace gz::platform
