/*
 * Gathers bytes in one region that starts at 64 KiB and at least doubles whenever it runs out of
 * room. A reader alternates space(), which exposes the unused tail, with keep(), which counts what
 * was written there, while append() copies bytes already in memory. A refused growth stays
 * recorded until clear() or a move resets it.
 */
#include "platform/captured_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

#include "platform/capture_region.hpp"

namespace gz::platform {
namespace {

// The first region: what most outputs need at most. Each growth at least doubles it.
constexpr std::size_t kFirstCapacity = std::size_t{64} << 10U;

}  // namespace

CapturedBytes::CapturedBytes(CapturedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      incomplete_(std::exchange(other.incomplete_, false)) {}

CapturedBytes& CapturedBytes::operator=(CapturedBytes&& other) noexcept {
  if (this != &other) {
    // Frees the region held so far, which the pointer taken over next would otherwise leak.
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    incomplete_ = std::exchange(other.incomplete_, false);
  }
  return *this;
}

CapturedBytes::~CapturedBytes() {
  release_capture_region(data_, capacity_);
}

CapturedBytes CapturedBytes::copy_of(std::string_view bytes) {
  CapturedBytes capture;
  capture.append(bytes);
  return capture;
}

void CapturedBytes::clear() {
  release_capture_region(std::exchange(data_, nullptr), std::exchange(capacity_, 0));
  size_ = 0;
  incomplete_ = false;
}

bool CapturedBytes::grow(std::size_t wanted) {
  if (incomplete_) return false;
  const std::size_t doubled = capacity_ == 0 ? kFirstCapacity : 2 * capacity_;
  // A full 64 KiB region asked for 65537 bytes becomes 131072; asked for 200000, it becomes
  // 200000.
  if (!grow_capture_region(data_, capacity_, size_, std::max(wanted, doubled))) {
    incomplete_ = true;
    return false;
  }
  return true;
}

std::span<char> CapturedBytes::space() {
  if (size_ == capacity_ && !grow(size_ + 1)) return {};
  return {data_ + size_, capacity_ - size_};
}

void CapturedBytes::keep(std::size_t count) {
  // The clamp holds size_ at or below capacity_, so the subtractions here and in space() cannot
  // wrap.
  size_ += std::min(count, capacity_ - size_);
}

void CapturedBytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (capacity_ - size_ < bytes.size() && !grow(size_ + bytes.size())) return;
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

std::ostream& operator<<(std::ostream& out, const CapturedBytes& capture) {
  return out << capture.view();
}

}  // namespace gz::platform
