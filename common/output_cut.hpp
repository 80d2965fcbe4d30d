// How much of a program's output a message quotes: the first 64 KiB, and a note of the full size
// when that is not all of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gz {

/// The most of one output that a message or a transcript block shows.
inline constexpr std::size_t kShownOutputLimit = 64 * 1024;

/// The first `limit` bytes of `bytes` (all of them when there are no more), with the rest of a
/// UTF-8 sequence that starts before the cut, so that the cut never splits a character.
std::string_view output_head(std::string_view bytes, std::size_t limit = kShownOutputLimit);

/// "(cut after {limit} of {size} bytes)".
std::string cut_note(std::size_t limit, std::size_t size);

}  // namespace gz
