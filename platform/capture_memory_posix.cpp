// Capture memory on POSIX: mmap, with huge pages where Linux offers them (MADV_HUGEPAGE).
#include <sys/mman.h>

#include <cstdint>

#include "platform/capture_memory.hpp"

namespace gz::platform {
namespace {

// The masks below round correctly only because this is a power of two.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20U;

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up and end rounds down: 4 MiB starting at address 3 MiB gives 4 to 6 MiB, one
  // whole page.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  // Without a whole page inside, the unsigned difference could wrap.
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

char* map_capture_memory(std::size_t size) {
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null.
  if (data == MAP_FAILED) return nullptr;
  advise_huge_pages(data, size);
  return static_cast<char*>(data);
}

void unmap_capture_memory(char* data, std::size_t size) {
  ::munmap(data, size);
}

}  // namespace gz::platform
