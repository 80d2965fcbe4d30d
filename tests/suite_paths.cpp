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

std::filesystem::path suite_root() {
  return platform::path_from_text(generated::kSuiteRoot);
}

std::filesystem::path golden_dir() {
  return suite_root() / "tests/golden/zib";
}

std::filesystem::path default_zib_binary() {
  if (auto tool = golden_zib()) return std::move(*tool);
  auto path = suite_root() / "target" / "debug" / "zib";
  path += platform::executable_suffix();
  return path;
}

std::filesystem::path zib_binary() {
  if (const auto value = platform::env_text("ZIB_BINARY")) return platform::path_from_text(*value);
  return default_zib_binary();
}

std::string slash_text(const std::filesystem::path& path) {
  std::string text = platform::path_text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::string settings_json(std::string_view tool) {
  const std::string p = escape_json(tool, JsonEscapes::Numeric);
  return R"({"env":{"ZIB":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

}  // namespace gz::golden
