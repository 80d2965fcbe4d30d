// The POSIX process groups of contained children that are alive, and the handler that passes the
// signals which end the program on to them. It is the one registry of groups; ProcessGroup and the
// child runner keep it current.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace gz::platform {

/// Installs the handler once, for SIGINT, SIGQUIT, SIGHUP and SIGTERM where their action is still
/// the default: it passes the signal on to every live group, kills them, then ends the program by
/// the signal as it would have ended without them.
void forward_ending_signals();

/// Adds a group that a signal must reach; a group that finds no free slot is not reached.
void remember_group(pid_t group);

/// Holds the forwarded signals back from the calling thread while it lives, so that a group
/// started meanwhile is remembered before the handler can look for it.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

/// Removes a group, before its leader is reaped: from then on its number may name another group.
void forget_group(pid_t group);

}  // namespace gz::platform
