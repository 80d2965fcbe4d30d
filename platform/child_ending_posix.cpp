// How a POSIX child ended: its exit status, or the signal that ended it.
#include <csignal>

#include "platform/child_ending.hpp"

namespace gz::platform {

// Turns a child's exit code and signal number into words, with a signal of 0 meaning that the
// child exited by itself. Both functions below test for that 0 first and come here only for a real
// signal, so the name reads the same in either result.
std::string signal_name(int signal) {
  // The signals every POSIX system defines; a few more where the system has them.
  switch (signal) {
    // Cases use the macros because signal numbers differ between systems. Two macros with the same
    // number, such as SIGABRT and SIGIOT on Linux, cannot both be cases: the switch would not
    // compile.
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGKILL:
      return "SIGKILL";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTERM:
      return "SIGTERM";
    case SIGCHLD:
      return "SIGCHLD";
    case SIGCONT:
      return "SIGCONT";
    case SIGSTOP:
      return "SIGSTOP";
    case SIGTSTP:
      return "SIGTSTP";
    case SIGTTIN:
      return "SIGTTIN";
    case SIGTTOU:
      return "SIGTTOU";
    case SIGURG:
      return "SIGURG";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    case SIGVTALRM:
      return "SIGVTALRM";
    case SIGPROF:
      return "SIGPROF";
    case SIGSYS:
      return "SIGSYS";
#ifdef SIGWINCH
    case SIGWINCH:
      return "SIGWINCH";
#endif
#ifdef SIGIO
    case SIGIO:
      return "SIGIO";
#endif
    default:
      // Real-time signals land here, so 40 on Linux gives "signal 40".
      return "signal " + std::to_string(signal);
  }
}

std::optional<std::string> crash_signal(std::int32_t /*exit_code*/, int signal) {
  // Any other number counts, SIGTERM and SIGKILL included, not just faults.
  if (signal == 0) return std::nullopt;
  return signal_name(signal);
}

std::string child_ending_text(std::int32_t exit_code, int signal) {
  if (signal != 0) {
    // The signal wins and the exit code is left out; an unnamed one reads "killed by signal 40
    // (signal 40)".
    return "killed by signal " + std::to_string(signal) + " (" + signal_name(signal) + ")";
  }
  return "exit code: " + std::to_string(exit_code);
}

}  // namespace gz::platform
