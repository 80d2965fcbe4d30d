// The process's environment variables, read as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace gz::platform {

/// The value of the environment variable `name` as UTF-8 text; none when it is unset or does not
/// hold valid text.
std::optional<std::string> env_text(const std::string& name);

/// When the environment variable `name` is set to a value that is not valid text, that value as
/// a message shows it (see visible_text; on Windows an unpaired surrogate shows as U+FFFD); none
/// when it is unset or holds valid text.
std::optional<std::string> env_not_text(const std::string& name);

/// The environment variable `name` as a path, taken as the system holds it: on POSIX its bytes,
/// whatever they are (as a file name is); on Windows its UTF-16 text. None when it is unset; the
/// value as a message shows it (see env_not_text) when it is no path the system can name (on
/// Windows, text with an unpaired surrogate).
Result<std::optional<std::filesystem::path>, std::string> env_path(const std::string& name);

/// Whether the environment variable `name` is set to a value that is not empty, whatever its bytes.
bool env_set_and_not_empty(const std::string& name);

}  // namespace gz::platform
