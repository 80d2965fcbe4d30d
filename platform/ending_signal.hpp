// EndingSignal: one signal that ends the program, as the signal's receiver and the stop of the
// contained groups both name it.
#pragma once

namespace gz::platform {

/// One ending signal: a POSIX signal number, or a Windows console control event.
struct EndingSignal {
  int number = 0;
};

}  // namespace gz::platform
