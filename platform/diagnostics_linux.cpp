// Call stacks through the GNU C library's backtrace (execinfo.h, which POSIX does not have).
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "platform/diagnostics.hpp"

namespace gz::platform {
namespace {

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

// backtrace_symbols gives "binary(mangled+0x12) [0x...]"; the mangled part reads better demangled.
std::string readable_frame(const std::string& frame) {
  const auto open = frame.find('(');
  const auto plus = frame.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
  const std::string mangled = frame.substr(open + 1, plus - open - 1);
  const auto name = demangled_name(mangled.c_str());
  if (!name) return frame;
  return frame.substr(0, open + 1) + *name + frame.substr(plus);
}

}  // namespace

std::vector<std::string> stack_trace() {
  constexpr int kMostFrames = 128;
  void* addresses[kMostFrames];
  const int count = ::backtrace(addresses, kMostFrames);
  std::vector<std::string> frames;
  if (count <= 0) return frames;
  const std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(addresses, count));
  frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (symbols == nullptr) {
      frames.emplace_back("<unknown>");
    } else {
      frames.push_back(readable_frame(symbols.get()[i]));
    }
  }
  return frames;
}

}  // namespace gz::platform
