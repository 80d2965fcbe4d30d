/*
 * Builds the sweep's report in two steps that share no state: one turns arguments into a bounded
 * command line, the other lists finished lines under a total. The second copies each command
 * unchanged, so quoting and cutting must come first.
 */
#include "platform/descendants_report.hpp"

#include "common/quoting.hpp"

namespace gz::platform {

std::string stopped_command(const std::vector<std::string>& arguments, bool cut,
                            std::string_view name) {
  std::string command;
  if (arguments.empty()) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely about "[" + name.
    command += '[';
    command += name;
    command += ']';
  } else {
    for (const std::string& argument : arguments) {
      if (!command.empty()) command += ' ';
      command += shell_word(argument);
      // Further arguments could not show; the cut below marks their absence.
      if (command.size() >= kMaxCommandBytes) break;
    }
    if (cut) command += "...";
  }
  // Runs after the dots for `cut`, so they count too: 510 bytes plus "..." make 513, cut to 509
  // plus "...", 512 in all.
  if (command.size() >= kMaxCommandBytes) {
    command.resize(kMaxCommandBytes - 3);
    command += "...";
  }
  return command;
}

std::string stopped_report(std::size_t count, const std::vector<StoppedProcess>& named) {
  std::string text = "stopped ";
  text += std::to_string(count);
  text +=
      count == 1 ? " process that outlived its tool:\n" : " processes that outlived their tools:\n";
  for (const StoppedProcess& process : named) {
    text += "  pid ";
    text += std::to_string(process.id);
    text += ": ";
    text += process.command;
    text += '\n';
  }
  // The test also keeps the unsigned subtraction from wrapping; 300 with 256 named gives 44 more.
  if (count > named.size()) {
    text += "  and ";
    text += std::to_string(count - named.size());
    text += " more\n";
  }
  return text;
}

}  // namespace gz::platform
