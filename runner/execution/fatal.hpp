// The runner's own fatal failures: the failure report of its thread, then the end of the program.
#pragma once

#include <source_location>
#include <string_view>

namespace gz {

/// Ends the program as a failure of the calling (runner) thread: the report, then status 101.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace gz
