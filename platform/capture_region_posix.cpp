// Capture regions on POSIX systems without mremap: a larger mapping takes the bytes over.
#include <sys/mman.h>

#include <cstring>

#include "platform/capture_region.hpp"

namespace gz::platform {

bool grow_capture_region(char*& data, std::size_t& capacity, std::size_t used, std::size_t wanted) {
  void* grown = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) return false;
  if (data != nullptr) {
    std::memcpy(grown, data, used);
    ::munmap(data, capacity);
  }
  data = static_cast<char*>(grown);
  capacity = wanted;
  return true;
}

void release_capture_region(char* data, std::size_t capacity) {
  if (data != nullptr) ::munmap(data, capacity);
}

}  // namespace gz::platform
