// The rule that tells an MSYS or Cygwin pseudo-terminal by the name of its pipe.
#include "platform/console.hpp"

namespace gz::platform {
namespace {

bool starts_with(std::u16string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

bool contains(std::u16string_view text, std::string_view part) {
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (starts_with(text.substr(at), part)) return true;
  }
  return false;
}

}  // namespace

bool is_msys_pty_pipe_name(std::u16string_view name) {
  // The longest name the console's query hands back in its fixed buffer.
  constexpr std::size_t kMaxNameBytes = 521;
  if (name.size() * 2 > kMaxNameBytes) return false;
  const std::size_t slash = name.rfind(u'\\');
  const std::u16string_view last =
      slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  return (starts_with(last, "msys-") || starts_with(last, "cygwin-")) && contains(last, "-pty");
}

}  // namespace gz::platform
