// Capture memory on Windows: VirtualAlloc. Large pages need a privilege that a test run does not
// hold, so no huge-page advice is given.
#include "platform/capture_memory.hpp"
#include "platform/windows.hpp"

namespace gz::platform {

void advise_huge_pages(void* data, std::size_t size) {
  (void)data;
  (void)size;
}

char* map_capture_memory(std::size_t size) {
  return static_cast<char*>(
      ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void unmap_capture_memory(char* data, std::size_t size) {
  (void)size;
  ::VirtualFree(data, 0, MEM_RELEASE);
}

}  // namespace gz::platform
