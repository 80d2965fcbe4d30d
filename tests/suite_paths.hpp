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
inline constexpr const char* kZibBinaryVariable = "ZIB_BINARY";

/// ZIB_BINARY when it is set, as the system holds it (on POSIX its bytes, whatever they are), else
/// the default location; read at every call. A value that names no path (on Windows, text with an
/// unpaired surrogate) is refused before any test (zib_binary_error); should one be met all the
/// same, the path is empty, so that no tool starts and the test fails, never the default tool.
std::filesystem::path zib_binary();

/// The path as text with every backslash turned into a forward slash.
std::string slash_text(const std::filesystem::path& path);
/// The path's bytes (platform::path_bytes) with every backslash turned into a forward slash: the
/// form of ZIB and LIVE, which name the tool to the child whatever bytes its path holds.
std::string slash_bytes(const std::filesystem::path& path);

/// The host assistant's settings file naming the tool at slash text `tool`.
std::string settings_json(std::string_view tool);

}  // namespace gz::golden
