// Small services of the operating system: environment, arguments, folders, randomness.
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

/// The value of the environment variable `name` as UTF-8 text; none when it is unset or does not
/// hold valid text.
std::optional<std::string> env_text(const std::string& name);

/// Whether the environment variable `name` is set to a value that is not empty, whatever its bytes.
bool env_set_and_not_empty(const std::string& name);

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

/// Whether this Windows program runs under wine rather than on Windows (always false on POSIX).
bool running_under_wine();

}  // namespace gz::platform

namespace gz::platform {

/// A path as UTF-8 text; whatever is not valid text in it becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

/// What the system appends to an executable's name: "" on POSIX, ".exe" on Windows.
std::string_view executable_suffix();

/// The path that UTF-8 `text` names.
std::filesystem::path path_from_text(std::string_view text);

/// The whole content of a file, or the system's error for opening or reading it.
Result<std::string, Error> read_file(const std::filesystem::path& path);

/// Creates the file or empties an existing one, then writes all of `bytes` (in one write where the
/// system takes it whole); gives the system's error for whichever step failed.
Result<Unit, Error> write_file(const std::filesystem::path& path, std::string_view bytes);

/// Puts the file `from` in the place of `to` in one step, replacing a file there: a reader of `to`
/// sees the old content or the new, never a part. Both must be in the same folder's file system.
Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace gz::platform

namespace gz::platform {

enum class StandardStream { Output, Error };

/// Writes all of `bytes` straight to the process's standard output or error, unbuffered.
Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes);

/// Makes a write to a pipe whose reader has gone fail with an error instead of ending the process.
void ignore_broken_pipe_signal();

/// Whether the stream is a terminal. On Windows: a console, or a pipe that is the pseudo-terminal
/// of an MSYS or Cygwin console (see is_msys_pty_pipe_name).
bool is_terminal(StandardStream stream);

}  // namespace gz::platform
