// What the project's tests ask the system about itself and that the product never asks: whether
// the Windows build runs under wine, and the calling thread's name as the system holds it.
#pragma once

#include <optional>
#include <string>

namespace gz::selftest {

/// Whether the Windows build runs under wine (whose ntdll exports wine_get_version); always false
/// elsewhere.
bool running_under_wine();

/// The calling thread's name as the system holds it (the name start_thread gave it); none when
/// the system cannot say.
std::optional<std::string> current_thread_name();

}  // namespace gz::selftest
