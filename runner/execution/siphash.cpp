// SipHash as its authors describe it: ARX rounds over four 64-bit words.
#include "runner/execution/siphash.hpp"

#include <bit>
#include <string>

namespace gz {
namespace {

// Computes a keyed 64-bit hash. sip_hash mixes the key into four words, absorbs the input eight
// bytes at a time, absorbs a closing word, then runs the finalization rounds and folds the state
// into one value. The sequence of steps in round is part of the result: changing it changes the
// hashes, and with them the shuffle order a seed gives.
struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word, int rounds) {
    v3 ^= word;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= word;
  }
};

std::uint64_t load_u64_le(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The cast through unsigned char keeps a byte such as 0xFF from sign-extending over the higher
    // bytes. count must not exceed 8, or the shift passes the word's width.
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t sip_hash(std::string_view bytes, std::uint64_t key0, std::uint64_t key1,
                       int compression_rounds, int finalization_rounds) {
  SipState state{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL,
                 key0 ^ 0x6c7967656e657261ULL, key1 ^ 0x7465646279746573ULL};
  // Rounds down to a multiple of 8: 19 bytes give 16. At most 7 bytes remain, which leaves the
  // last word's top byte free for the length.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    state.absorb(load_u64_le(bytes.data() + at, 8), compression_rounds);
  }
  // The last word holds the remaining bytes and, in its top byte, the length modulo 256.
  const std::uint64_t last = load_u64_le(bytes.data() + whole, bytes.size() - whole) |
                             (std::uint64_t{bytes.size() & 0xff} << 56);
  state.absorb(last, compression_rounds);
  state.v2 ^= 0xff;
  for (int i = 0; i < finalization_rounds; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t sip_hash_1_3(std::string_view bytes) {
  return sip_hash(bytes, 0, 0, 1, 3);
}

void append_u64_le(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

}  // namespace gz
