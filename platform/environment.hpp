// The process's environment variables, read as text.
#pragma once

#include <optional>
#include <string>

namespace gz::platform {

/// The value of the environment variable `name` as UTF-8 text; none when it is unset or does not
/// hold valid text.
std::optional<std::string> env_text(const std::string& name);

/// When the environment variable `name` is set to a value that is not valid text, that value as
/// a message shows it (see visible_text; on Windows an unpaired surrogate shows as U+FFFD); none
/// when it is unset or holds valid text.
std::optional<std::string> env_not_text(const std::string& name);

/// Whether the environment variable `name` is set to a value that is not empty, whatever its bytes.
bool env_set_and_not_empty(const std::string& name);

}  // namespace gz::platform
