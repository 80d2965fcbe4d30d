// Where the suite and its tool are: the suite root this library was compiled for.
#include "tests/suite_paths.hpp"

#include <utility>

#include "common/json_escape.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "suite_root.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {

namespace {

std::string with_forward_slashes(std::string text) {
  // Going byte by byte is sound for UTF-8 too: the bytes of a multi-byte character are all above
  // 0x7F, so none equals a backslash.
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

std::filesystem::path suite_root() {
  return platform::path_from_text(generated::kSuiteRoot);
}

std::filesystem::path golden_dir() {
  return suite_root() / "tests/golden/zib";
}

std::filesystem::path default_zib_binary() {
  if (auto tool = golden_zib()) return std::move(*tool);
  auto path = suite_root() / "target" / "debug" / "zib";
  // `+=` extends the file name itself; `/=` would add the suffix as a further path component.
  path += platform::executable_suffix();
  return path;
}

std::filesystem::path zib_binary() {
  auto value = platform::env_path(kZibBinaryVariable);
  // Two levels: a failed result is a value that names no path, an empty optional inside a good one
  // means unset, and only the latter falls back to the default.
  if (!value) return {};
  if (*value) return std::move(**value);
  return default_zib_binary();
}

std::string slash_text(const std::filesystem::path& path) {
  return with_forward_slashes(platform::path_text(path));
}

std::string slash_bytes(const std::filesystem::path& path) {
  return with_forward_slashes(platform::path_bytes(path));
}

std::string settings_json(std::string_view tool) {
  // Escaped before it is spliced between the quotes, so a quote or backslash in the path cannot
  // end the JSON string early.
  const std::string p = escape_json(tool, JsonEscapes::Numeric);
  return R"({"env":{"ZIB":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

}  // namespace gz::golden
