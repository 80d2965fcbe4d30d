// The system's own write to a standard stream, beneath write_standard's keeping of lines.
#pragma once

#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/standard_stream.hpp"

namespace gz::platform {

/// Writes all of `bytes` to the stream as the system takes them, at once and unbuffered.
Result<Unit, Error> write_standard_directly(StandardStream stream, std::string_view bytes);

}  // namespace gz::platform
