// Capture regions on Windows: a large range of addresses reserved at once and committed as the
// bytes fill it, so that it grows in place. Only an output larger than the whole range moves to a
// larger one, by a copy.
#include <cstring>

#include "platform/capture_region.hpp"
#include "platform/windows.hpp"

namespace gz::platform {
namespace {

// Reserving addresses costs no memory; 64-bit programs have 128 TiB of them.
constexpr std::size_t kReserved =
    sizeof(void*) >= 8 ? std::size_t{4} << 30U : std::size_t{256} << 20U;

// A region larger than kReserved is reserved and committed whole, so its reservation is its
// capacity; any other was reserved kReserved.
std::size_t reserved_size(std::size_t capacity) {
  return capacity > kReserved ? capacity : kReserved;
}

}  // namespace

bool grow_capture_region(char*& data, std::size_t& capacity, std::size_t used, std::size_t wanted) {
  if (data != nullptr && wanted <= reserved_size(capacity)) {
    if (::VirtualAlloc(data, wanted, MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
    capacity = wanted;
    return true;
  }
  const std::size_t reserve = wanted > kReserved ? wanted : kReserved;
  void* region = ::VirtualAlloc(nullptr, reserve, MEM_RESERVE, PAGE_READWRITE);
  if (region == nullptr) return false;
  const std::size_t commit = wanted > kReserved ? reserve : wanted;
  if (::VirtualAlloc(region, commit, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ::VirtualFree(region, 0, MEM_RELEASE);
    return false;
  }
  if (data != nullptr) {
    std::memcpy(region, data, used);
    ::VirtualFree(data, 0, MEM_RELEASE);
  }
  data = static_cast<char*>(region);
  capacity = commit;
  return true;
}

void release_capture_region(char* data, std::size_t capacity) {
  (void)capacity;
  if (data != nullptr) ::VirtualFree(data, 0, MEM_RELEASE);
}

}  // namespace gz::platform
