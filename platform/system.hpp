// Small services of the operating system: arguments, folders, randomness, the processors, the
// running executable and the texts of paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

/// The process's arguments as UTF-8 bytes (not checked: invalid text stays invalid).
std::vector<std::string> process_arguments(int argc, char** argv);

/// The system's temporary folder as the system names it, without checking that it exists.
std::filesystem::path temporary_folder();

/// Creates one folder that only its owner may enter. An existing entry of that name gives
/// std::errc::file_exists.
std::error_code create_private_directory(const std::filesystem::path& path);

/// Creates the folder `path` and every missing folder above it; a folder already there is fine.
/// Gives the system's error, naming the folder that could not be made.
Result<Unit, Error> create_folders(const std::filesystem::path& path);

/// Eight bytes from the system's random source; none when it is unavailable.
std::optional<std::uint64_t> os_random_u64();

/// Creates a new folder in `parent` that only its owner may enter, named `prefix` and six letters
/// or digits drawn from the system's random source, and gives its path. A name that exists is
/// drawn again; after 65536 draws the error is file_exists with "too many temporary files exist"
/// about `parent`. Any other failure gives the system's error about the folder it tried to make.
Result<std::filesystem::path, Error> create_private_directory_in(
    const std::filesystem::path& parent, std::string_view prefix);

/// The number of logical processors, or 0 when the system does not tell.
unsigned logical_processor_count();

/// The full path of the running executable; empty when the system does not tell.
std::filesystem::path current_executable_path();

/// A path as UTF-8 text; whatever is not valid text in it becomes U+FFFD. For showing a path.
std::string path_text(const std::filesystem::path& path);

/// A path as the bytes that name it to a child (its program, an argument, a variable): on POSIX
/// the system's own bytes, unchanged whether or not they are text; on Windows its UTF-8 text,
/// which the child runner turns back into the system's wide form.
std::string path_bytes(const std::filesystem::path& path);

/// What the system appends to an executable's name: "" on POSIX, ".exe" on Windows.
std::string_view executable_suffix();

/// The system's name as a case file's %only takes it: "linux", "windows", or another POSIX
/// system's "posix".
std::string_view system_name();

/// The path that UTF-8 `text` names.
std::filesystem::path path_from_text(std::string_view text);

/// Whether `c` separates the folders of a path on this system or names a drive: '/', and on
/// Windows also '\\' and ':'.
bool is_path_separator(char c);

}  // namespace gz::platform
