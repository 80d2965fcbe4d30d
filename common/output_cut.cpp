// Cutting an output for a message.
#include "common/output_cut.hpp"

#include "common/utf8.hpp"

namespace gz {
namespace {

// A UTF-8 sequence is at most four bytes long: one that spans the cut starts at most three
// before it.
constexpr std::size_t kLongestSequenceRest = 3;

}  // namespace

std::string_view output_head(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes;
  std::size_t end = limit;
  for (std::size_t back = 1; back <= kLongestSequenceRest && back <= limit; ++back) {
    const std::size_t at = limit - back;
    if ((static_cast<unsigned char>(bytes[at]) & 0xC0U) == 0x80U) continue;  // a continuation
    const CodePoint point = next_code_point(bytes.substr(at));
    if (point.valid && at + point.length > limit) end = at + point.length;
    break;
  }
  return bytes.substr(0, end);
}

std::string cut_note(std::size_t limit, std::size_t size) {
  return "(cut after " + std::to_string(limit) + " of " + std::to_string(size) + " bytes)";
}

}  // namespace gz
