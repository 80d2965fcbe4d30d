// The names of the Windows crash statuses that a child most often ends with.
#include "platform/child_ending.hpp"

namespace gz::platform {

// Looks a Windows crash status up in two separate constant tables, one giving a short description
// and the other a POSIX signal name. Both lookups compare the full 32-bit value from the first row
// to the last and share no state. The views they return point at string literals, so they stay
// valid after the call.
std::optional<std::string_view> crash_status_name(std::uint32_t status) {
  struct Named {
    std::uint32_t status;
    std::string_view name;
  };
  // Statuses are unsigned here: an exit code held as the signed value -1073741819 matches
  // 0xC0000005 only once converted to 32 unsigned bits.
  static constexpr Named kNames[] = {
      {0x80000003U, "breakpoint"},
      {0xC0000005U, "access violation"},
      {0xC0000006U, "in-page error"},
      {0xC000001DU, "illegal instruction"},
      {0xC0000025U, "noncontinuable exception"},
      {0xC000008CU, "array bounds exceeded"},
      {0xC000008EU, "floating-point division by zero"},
      {0xC0000094U, "integer division by zero"},
      {0xC0000095U, "integer overflow"},
      {0xC0000096U, "privileged instruction"},
      {0xC00000FDU, "stack overflow"},
      {0xC0000135U, "DLL not found"},
      {0xC0000139U, "entry point not found"},
      {0xC0000142U, "DLL initialization failed"},
      {0xC000013AU, "terminated by Ctrl-C"},
      {0xC0000374U, "heap corruption"},
      {0xC0000409U, "stack buffer overrun"},
      {0xC0000417U, "invalid C runtime parameter"},
  };
  for (const Named& named : kNames) {
    if (named.status == status) return named.name;
  }
  // An ordinary exit code such as 0 or 1 matches no row and ends here.
  return std::nullopt;
}

std::optional<std::string_view> crash_status_signal(std::uint32_t status) {
  struct Stands {
    std::uint32_t status;
    std::string_view signal;
  };
  // Each status here also has a name above, but not the reverse: 0xC0000135 is named "DLL not
  // found" yet yields no signal.
  static constexpr Stands kSignals[] = {
      {0x80000003U, "SIGTRAP"}, {0xC0000005U, "SIGSEGV"}, {0xC0000006U, "SIGSEGV"},
      {0xC000001DU, "SIGILL"},  {0xC000008EU, "SIGFPE"},  {0xC0000094U, "SIGFPE"},
      {0xC0000095U, "SIGFPE"},  {0xC0000096U, "SIGILL"},  {0xC00000FDU, "SIGSEGV"},
      {0xC000013AU, "SIGINT"},  {0xC0000374U, "SIGABRT"}, {0xC0000409U, "SIGABRT"},
      {0xC0000417U, "SIGABRT"},
  };
  for (const Stands& stands : kSignals) {
    if (stands.status == status) return stands.signal;
  }
  return std::nullopt;
}

}  // namespace gz::platform
