// A private folder of a fresh random name.
#include <chrono>

#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {
namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomCharacters = 6;
constexpr int kMostDraws = 65536;

// Six characters, each equally likely: a six-bit piece beyond the 62 characters is passed over.
std::string random_characters() {
  std::string text;
  while (text.size() < kRandomCharacters) {
    // Without a random source the clock still makes names differ from draw to draw.
    std::uint64_t bits = os_random_u64().value_or(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int piece = 0; piece < 10 && text.size() < kRandomCharacters; ++piece, bits >>= 6U) {
      const std::uint64_t value = bits & 0x3FU;
      if (value < kNameCharacters.size()) text += kNameCharacters[value];
    }
  }
  return text;
}

}  // namespace

Result<std::filesystem::path, Error> create_private_directory_in(
    const std::filesystem::path& parent, std::string_view prefix) {
  for (int draw = 0; draw < kMostDraws; ++draw) {
    std::filesystem::path path = parent / (std::string(prefix) + random_characters());
    const std::error_code ec = create_private_directory(path);
    if (!ec) return path;
    if (ec != std::errc::file_exists) return Err{Error{ec, {}, path_text(path)}};
  }
  return Err{
      error_of_kind(std::errc::file_exists, "too many temporary files exist", path_text(parent))};
}

}  // namespace gz::platform
