// OwnedHandle: a file descriptor or HANDLE, move-only, closed when it goes.
#pragma once

#include <cstdint>
#include <utility>

namespace gz::platform {

class OwnedHandle {
 public:
  static constexpr std::intptr_t kInvalid = -1;

  OwnedHandle() = default;
  explicit OwnedHandle(std::intptr_t value) : value_(value) {}
  OwnedHandle(OwnedHandle&& other) noexcept : value_(std::exchange(other.value_, kInvalid)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      close();
      value_ = std::exchange(other.value_, kInvalid);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { close(); }

  std::intptr_t get() const { return value_; }
  bool valid() const { return value_ != kInvalid; }
  std::intptr_t release() { return std::exchange(value_, kInvalid); }
  /// Closes now; errors of closing are ignored, as nothing can be done about them.
  void close();

 private:
  std::intptr_t value_ = kInvalid;
};

}  // namespace gz::platform
