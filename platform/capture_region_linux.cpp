// Capture regions on Linux: an anonymous mapping that mremap grows, in place where the addresses
// after it are free and else by moving its pages, never by copying their bytes.
#include <sys/mman.h>

#include <cstdint>

#include "platform/capture_region.hpp"

namespace gz::platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20U;
// From this size on the region asks for huge pages: filling a quarter gibibyte of fresh 4 KiB
// pages costs 65536 page faults, and on virtual machines each one is dear.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20U;

void advise_huge_pages(char* data, std::size_t size) {
  if (size < kHugePagesFrom) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

bool grow_capture_region(char*& data, std::size_t& capacity, std::size_t used, std::size_t wanted) {
  (void)used;  // mremap keeps every page, used or not
  void* grown = data == nullptr ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                : ::mremap(data, capacity, wanted, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) return false;
  data = static_cast<char*>(grown);
  capacity = wanted;
  advise_huge_pages(data, capacity);
  return true;
}

void release_capture_region(char* data, std::size_t capacity) {
  if (data != nullptr) ::munmap(data, capacity);
}

}  // namespace gz::platform
