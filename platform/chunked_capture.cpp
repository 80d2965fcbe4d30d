#include "platform/chunked_capture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/capture_memory.hpp"

namespace gz::platform {
namespace {

// From this capacity on, a growing string asks for huge pages: filling a quarter gibibyte of fresh
// 4 KiB pages costs 65536 page faults, and on virtual machines each one is dear.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20U;

// Doubles the string's capacity (at least enough for `more` bytes), as appending would, but
// advises the new buffer before the old content is copied into it.
void grow(std::string& bytes, std::size_t more) {
  std::string larger;
  larger.reserve(std::max(bytes.size() + more, 2 * bytes.capacity()));
  if (larger.capacity() >= kHugePagesFrom) advise_huge_pages(larger.data(), larger.capacity());
  larger.append(bytes);
  bytes.swap(larger);
}

}  // namespace

ChunkedCapture::~ChunkedCapture() {
  release_chunks();
}

void ChunkedCapture::release_chunks() {
  for (Chunk& chunk : chunks_) {
    if (chunk.data != nullptr) unmap_capture_memory(chunk.data, kChunkBytes);
  }
  chunks_.clear();
}

bool ChunkedCapture::new_chunk() {
  char* data = map_capture_memory(kChunkBytes);
  if (data == nullptr) {
    incomplete_ = true;
    return false;
  }
  chunks_.push_back(Chunk{data, 0});
  return true;
}

std::span<char> ChunkedCapture::space() {
  if (chunks_.empty() || incomplete_) return scratch_;
  if (chunks_.back().used == kChunkBytes && !new_chunk()) return scratch_;
  Chunk& chunk = chunks_.back();
  return {chunk.data + chunk.used, kChunkBytes - chunk.used};
}

void ChunkedCapture::keep(std::size_t count) {
  if (chunks_.empty() || incomplete_) {
    append({scratch_.data(), count});
    return;
  }
  chunks_.back().used += count;
  chunk_bytes_ += count;
}

void ChunkedCapture::append(std::string_view bytes) {
  if (incomplete_) return;
  if (chunks_.empty() && head_.size() + bytes.size() <= kChunkBytes) {
    if (head_.capacity() - head_.size() < bytes.size()) grow(head_, bytes.size());
    head_.append(bytes);
    return;
  }
  while (!bytes.empty()) {
    if ((chunks_.empty() || chunks_.back().used == kChunkBytes) && !new_chunk()) return;
    Chunk& chunk = chunks_.back();
    const std::size_t n = std::min(bytes.size(), kChunkBytes - chunk.used);
    std::memcpy(chunk.data + chunk.used, bytes.data(), n);
    chunk.used += n;
    chunk_bytes_ += n;
    bytes.remove_prefix(n);
  }
}

std::string ChunkedCapture::take() {
  if (chunks_.empty()) return std::exchange(head_, {});
  std::string whole;
  whole.reserve(head_.size() + chunk_bytes_);
  advise_huge_pages(whole.data(), whole.capacity());
  whole.append(head_);
  std::string().swap(head_);
  for (Chunk& chunk : chunks_) {
    whole.append(chunk.data, chunk.used);
    unmap_capture_memory(chunk.data, kChunkBytes);
    chunk.data = nullptr;
  }
  chunks_.clear();
  chunk_bytes_ = 0;
  return whole;
}

}  // namespace gz::platform
