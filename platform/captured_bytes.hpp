// The bytes of one output stream, read straight into one contiguous region of memory that grows
// without its bytes being copied, and kept there for whoever reads them afterwards.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>

namespace gz::platform {

/// Owns the region; moving hands it on, and the moved-from capture is empty.
class CapturedBytes {
 public:
  CapturedBytes() = default;
  CapturedBytes(CapturedBytes&& other) noexcept;
  CapturedBytes& operator=(CapturedBytes&& other) noexcept;
  CapturedBytes(const CapturedBytes&) = delete;
  CapturedBytes& operator=(const CapturedBytes&) = delete;
  ~CapturedBytes();

  /// A capture holding a copy of `bytes`.
  static CapturedBytes copy_of(std::string_view bytes);

  /// Where the next read puts its bytes: the free end of the region, grown when it is full.
  /// Empty once the system refused memory (see incomplete()).
  std::span<char> space();
  /// Keeps the first `count` bytes of the last space().
  void keep(std::size_t count);
  /// Keeps a copy of `bytes`.
  void append(std::string_view bytes);
  /// Gives the memory back: the capture is empty, and complete again.
  void clear();

  /// Whether the system refused memory for the region to grow: the bytes from then on were lost.
  bool incomplete() const { return incomplete_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as the bytes it holds

  friend bool operator==(const CapturedBytes& capture, std::string_view bytes) {
    return capture.view() == bytes;
  }

 private:
  bool grow(std::size_t wanted);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool incomplete_ = false;
};

std::ostream& operator<<(std::ostream& out, const CapturedBytes& capture);

}  // namespace gz::platform
