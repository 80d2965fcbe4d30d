// The process's standard output as the byte stream beneath the console sinks.
#pragma once

#include "runner/console/byte_output.hpp"

namespace gz {

/// The process's standard output, unbuffered; writes wait for the lock of the standard streams.
ByteOutput& standard_output();

}  // namespace gz
