// The process's standard output and error: unbuffered writes, and whether each is a terminal.
#pragma once

#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::platform {

enum class StandardStream { Output, Error };

/// Writes all of `bytes` to the process's standard output or error, unbuffered. While a KeptLines
/// lives, what is written to standard error while a line of standard output is unfinished waits
/// until that line ends, up to 1 MiB; a failed write to standard output ends its line.
Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes);

/// For its life, standard output and error are kept as lines: a run's report writes a line in
/// pieces (a sequential run leaves `test NAME ... ` open while the test runs) from one thread while
/// others run tests, and no message on standard error may land inside it when both streams reach
/// one terminal or file. Its end writes what still waits and forgets the unfinished line, so that
/// nothing of one run holds back the messages of whatever comes after it in the process.
class KeptLines {
 public:
  KeptLines();
  ~KeptLines();
  KeptLines(const KeptLines&) = delete;
  KeptLines& operator=(const KeptLines&) = delete;
};

/// Writes what standard error was kept back for, at once, whether the line of standard output
/// has ended or not. The program's ends call it (by a signal, the runner's fatal end, a terminate;
/// an exit does so by itself), so that nothing written to standard error is lost; it gives up
/// after 200 ms when another thread holds standard error (a reader that stopped reading).
void release_standard_error();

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
