// SipHash with a chosen number of rounds, and the SipHash-1-3 that orders shuffled runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace gz {

/// SipHash-c-d of `bytes` under the 128-bit key (key0, key1), with `compression_rounds` (c) and
/// `finalization_rounds` (d).
std::uint64_t sip_hash(std::string_view bytes, std::uint64_t key0, std::uint64_t key1,
                       int compression_rounds, int finalization_rounds);

/// SipHash-1-3 with both keys 0.
std::uint64_t sip_hash_1_3(std::string_view bytes);

/// Appends `value` as 8 bytes, least significant first.
void append_u64_le(std::string& bytes, std::uint64_t value);

}  // namespace gz
