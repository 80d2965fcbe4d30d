// The bytes of one output stream, kept as they arrive: a growing string while they are few, then
// chunks of memory mapped from the system, joined into one string at the end.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gz::platform {

class ChunkedCapture {
 public:
  /// From this size on the bytes go into chunks of this size: a doubling buffer would hold its old
  /// and its new copy at once, up to twice what was read.
  static constexpr std::size_t kChunkBytes = std::size_t{8} << 20U;

  ChunkedCapture() = default;
  ChunkedCapture(ChunkedCapture&&) noexcept = default;
  ChunkedCapture& operator=(ChunkedCapture&&) noexcept = default;
  ChunkedCapture(const ChunkedCapture&) = delete;
  ChunkedCapture& operator=(const ChunkedCapture&) = delete;
  ~ChunkedCapture();

  /// Where the next read puts its bytes; never empty. Once the bytes go into chunks, the space is
  /// the free end of the current chunk, so that they are read where they stay.
  std::span<char> space();
  /// Keeps the first `count` bytes of the last space().
  void keep(std::size_t count);
  /// Keeps a copy of `bytes`.
  void append(std::string_view bytes);

  /// Whether the system refused memory for a chunk: the bytes from then on were dropped.
  bool incomplete() const { return incomplete_; }
  std::size_t size() const { return head_.size() + chunk_bytes_; }

  /// Every byte kept, in order, as one string; the capture is empty afterwards. Each chunk goes
  /// back to the system as soon as it is copied, so that no more than one is held twice.
  std::string take();

 private:
  struct Chunk {
    char* data = nullptr;
    std::size_t used = 0;
  };
  bool new_chunk();
  void release_chunks();

  std::string head_;
  std::vector<Chunk> chunks_;
  std::size_t chunk_bytes_ = 0;
  bool incomplete_ = false;
  // Reads land here while the bytes still go into head_.
  std::array<char, 65536> scratch_;
};

}  // namespace gz::platform
