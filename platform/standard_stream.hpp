// The process's standard output and error: unbuffered writes, and whether each is a terminal.
#pragma once

#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

enum class StandardStream { Output, Error };

/// Writes all of `bytes` straight to the process's standard output or error, unbuffered.
Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes);

/// Takes descriptors 0, 1 and 2 where they are closed (POSIX), so that no file, pipe or folder the
/// program opens later is numbered as a standard stream: a closed one is given a stand-in that
/// refuses every transfer (the null device, opened for the other direction), so that a report
/// written to a closed standard output still fails as it would have. Call first thing in main.
/// Nothing on Windows, whose handles are never numbered so.
void hold_standard_descriptors();

/// Makes a write to a pipe whose reader has gone fail with an error instead of ending the process.
void ignore_broken_pipe_signal();

/// Whether the stream is a terminal. On Windows: a console, or a pipe that is the pseudo-terminal
/// of an MSYS or Cygwin console (see is_msys_pty_pipe_name).
bool is_terminal(StandardStream stream);

}  // namespace gz::platform
