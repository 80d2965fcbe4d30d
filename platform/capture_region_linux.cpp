// Capture regions on Linux. A region starts as a small mapping of its own; once it outgrows that,
// its pages move (mremap, no byte copied) into a large range of addresses reserved at once, which
// is made writable as the bytes fill it, so that from then on the region grows in place. Only an
// output larger than the whole range moves on once more.
//
// Every page fault is dear (on virtual machines most of all), and filling 4 KiB pages takes one
// per page. So the small pages are placed to end exactly where a huge page's range begins, and
// the region grows from there by whole huge pages, asked for with MADV_HUGEPAGE: a small output
// keeps its few small pages, a large one takes one fault per 2 MiB.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "platform/capture_region.hpp"

namespace gz::platform {
namespace {

// Addresses reserved without access cost no memory and count against no overcommit limit; a
// 64-bit process has 128 TiB of them.
constexpr std::size_t kReserved =
    sizeof(void*) >= 8 ? std::size_t{4} << 30U : std::size_t{256} << 20U;
constexpr std::size_t kHugePage = std::size_t{2} << 20U;
constexpr std::size_t kPage = 4096;

std::uintptr_t round_up(std::uintptr_t value, std::size_t step) {
  return (value + step - 1) & ~(std::uintptr_t{step} - 1);
}

// A region smaller than a huge page is a small mapping of its own; a larger one has the kReserved
// addresses of its reservation, or, once past them, a mapping as large as its capacity.
bool is_small(std::size_t capacity) {
  return capacity < kHugePage;
}
std::size_t mapped_size(std::size_t capacity) {
  if (is_small(capacity)) return capacity;
  return capacity > kReserved ? capacity : kReserved;
}

// `wanted` for the region at `data`, grown to a huge page's boundary: a huge page is only given
// where its whole range is writable.
std::size_t in_whole_huge_pages(const char* data, std::size_t wanted) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  return static_cast<std::size_t>(round_up(start + wanted, kHugePage) - start);
}

// Reserves the kReserved addresses of a region whose first `lead` bytes (0, or a number of small
// pages below 2 MiB) end on a huge page's boundary; gives its start, or null.
char* reserve(std::size_t lead) {
  // Room to place the start on a huge page's boundary, or just before one.
  const std::size_t mapped = kReserved + kHugePage;
  void* region =
      ::mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(region);
  // The first boundary at which `lead` bytes fit before it inside the mapping: the mapping has
  // one huge page more than kReserved, so the reservation still ends inside it.
  std::uintptr_t start = round_up(base, kHugePage) - lead;
  if (start < base) start += kHugePage;
  // What lies outside [start, start + kReserved) goes back at once.
  if (start > base) ::munmap(region, start - base);
  const std::uintptr_t end = start + kReserved;
  if (base + mapped > end) ::munmap(reinterpret_cast<void*>(end), base + mapped - end);
  const std::uintptr_t huge_from = start + lead;
  (void)::madvise(reinterpret_cast<void*>(huge_from), end - huge_from, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(start);
}

// A region for more than kReserved bytes: a mapping of its own, as large as its capacity, that
// takes over the pages of the region so far.
bool grow_alone(char*& data, std::size_t& capacity, std::size_t wanted) {
  const std::size_t size = round_up(wanted, kHugePage);
  void* region = data == nullptr ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : ::mremap(data, capacity, size, MREMAP_MAYMOVE);
  if (region == MAP_FAILED) return false;
  // A reservation keeps the addresses that its writable part left behind.
  if (data != nullptr && !is_small(capacity) && capacity < kReserved) {
    ::munmap(data + capacity, kReserved - capacity);
  }
  (void)::madvise(region, size, MADV_HUGEPAGE);
  data = static_cast<char*>(region);
  capacity = size;
  return true;
}

// Small regions given back wait for the next capture instead of going back to the system: a run
// starts two captures for every child, and a mapping made, touched and unmapped for each costs a
// handful of system calls and page faults, and, in a process whose other threads run on other
// processors, a flush of their address caches, all dear on a virtual machine. At most kSpares
// regions of at most kSpareSize bytes wait, so at most 512 KiB. A reused region still holds the
// bytes of its last capture, but a capture only ever shows what it wrote itself.
constexpr std::size_t kSpares = 8;
constexpr std::size_t kSpareSize = std::size_t{64} << 10U;
struct SpareRegion {
  char* data;
  std::size_t capacity;
};
std::mutex spares_lock;
std::array<SpareRegion, kSpares> spares{};
std::size_t spare_count = 0;

bool take_spare(char*& data, std::size_t& capacity, std::size_t wanted) {
  const std::lock_guard<std::mutex> hold(spares_lock);
  for (std::size_t i = spare_count; i-- > 0;) {
    if (spares[i].capacity < wanted) continue;
    data = spares[i].data;
    capacity = spares[i].capacity;
    spares[i] = spares[--spare_count];
    return true;
  }
  return false;
}

bool keep_spare(char* data, std::size_t capacity) {
  if (capacity > kSpareSize) return false;
  const std::lock_guard<std::mutex> hold(spares_lock);
  if (spare_count == kSpares) return false;
  spares[spare_count++] = {data, capacity};
  return true;
}

}  // namespace

bool grow_capture_region(char*& data, std::size_t& capacity, std::size_t used, std::size_t wanted) {
  (void)used;  // pages move whole, never their bytes
  if (wanted > kReserved) return grow_alone(data, capacity, wanted);
  if (data == nullptr && wanted < kHugePage) {
    if (take_spare(data, capacity, wanted)) return true;
    const std::size_t size = round_up(wanted, kPage);
    void* region =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    data = static_cast<char*>(region);
    capacity = size;
    return true;
  }
  if (data == nullptr || is_small(capacity)) {
    const std::size_t lead = data == nullptr ? 0 : capacity;
    char* const start = reserve(lead);
    if (start == nullptr) return false;
    const std::size_t grown = std::min(in_whole_huge_pages(start, wanted), kReserved);
    // The small pages move into place; their bytes are not copied.
    if (::mprotect(start + lead, grown - lead, PROT_READ | PROT_WRITE) != 0 ||
        (lead != 0 &&
         ::mremap(data, capacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, start) == MAP_FAILED)) {
      ::munmap(start, kReserved);
      return false;
    }
    data = start;
    capacity = grown;
    return true;
  }
  const std::size_t grown = std::min(in_whole_huge_pages(data, wanted), kReserved);
  if (::mprotect(data + capacity, grown - capacity, PROT_READ | PROT_WRITE) != 0) return false;
  capacity = grown;
  return true;
}

void release_capture_region(char* data, std::size_t capacity) {
  if (data != nullptr && !keep_spare(data, capacity)) ::munmap(data, mapped_size(capacity));
}

}  // namespace gz::platform
