// Where the suite and its tool are, and the host assistant's settings file that names the tool.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gz::golden {

/// The project folder, fixed when the suite was configured.
std::filesystem::path suite_root();
/// The folder of the golden files: the suite root joined with "tests/golden/zib".
std::filesystem::path golden_dir();
/// `<suite root>/target/debug/zib`, with the platform's executable extension; the tool that
/// GOLDEN_ZIB names instead when it is set. Every run of the tool starts from this location:
/// the settings file, the pipelines and the direct runs.
std::filesystem::path default_zib_binary();
/// ZIB_BINARY when it is set to valid text, else the default location; read at every call.
std::filesystem::path zib_binary();

/// The path as text with every backslash turned into a forward slash.
std::string slash_text(const std::filesystem::path& path);

/// The host assistant's settings file naming the tool at slash text `tool`.
std::string settings_json(std::string_view tool);

}  // namespace gz::golden
