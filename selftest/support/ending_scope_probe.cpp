// A program whose run's handler scope ends (ENDING_SCOPE_PROBE=end) or begins (=begin) right after
// an ending signal (SIGINT) was delivered, as the signal's thread delivers it, and before the
// program's end has had time to start: the scope waits there, and the program ends by the signal.
// Should it go on, it writes "went on" on standard output and exits with status 3.
#include <signal.h>

#include <iostream>
#include <optional>
#include <string>

#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"

namespace {

class QuietHandler final : public gz::platform::InterruptHandler {
 public:
  void interrupted(gz::platform::EndingSignal /*signal*/) override {}
  void finish() override {}
};

}  // namespace

int main() {
  gz::platform::receive_ending_signals();
  const std::string mode = gz::platform::env_text("ENDING_SCOPE_PROBE").value_or("");
  if (mode != "end" && mode != "begin") {
    std::cerr << "ENDING_SCOPE_PROBE is neither `end` nor `begin`\n";
    return 2;
  }
  QuietHandler handler;
  std::optional<gz::platform::InterruptHandlerScope> scope;
  if (mode == "end") scope.emplace(handler);
  gz::platform::deliver_ending_signal({SIGINT});
  if (mode == "end") {
    scope.reset();
  } else {
    scope.emplace(handler);
  }
  std::cout << "went on" << std::endl;
  return 3;
}
