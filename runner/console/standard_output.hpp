// The process's standard output as the byte stream beneath the console sinks, and the lock that
// keeps writes to the standard streams in order.
#pragma once

#include <mutex>

#include "runner/console/byte_output.hpp"

namespace gz {

/// The process's standard output, unbuffered; writes wait for the lock of the standard streams.
ByteOutput& standard_output();

/// Holds back every uncaptured write through the standard streams until released. The capture
/// guard takes it for good when a failure ends the process; code that writes straight to the
/// standard handles (the reports) takes it so that nothing lands after the guard's output.
std::unique_lock<std::recursive_mutex> lock_standard_streams();

}  // namespace gz
