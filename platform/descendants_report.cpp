#include "platform/descendants_report.hpp"

#include "common/quoting.hpp"

namespace gz::platform {

std::string stopped_command(const std::vector<std::string>& arguments, bool cut,
                            std::string_view name) {
  std::string command;
  if (arguments.empty()) {
    command = "[" + std::string(name) + "]";
  } else {
    for (const std::string& argument : arguments) {
      if (!command.empty()) command += ' ';
      command += shell_word(argument);
      if (command.size() >= kMaxCommandBytes) break;
    }
    if (cut) command += "...";
  }
  if (command.size() >= kMaxCommandBytes) {
    command.resize(kMaxCommandBytes - 3);
    command += "...";
  }
  return command;
}

std::string stopped_report(std::size_t count, const std::vector<StoppedProcess>& named) {
  std::string text = "stopped " + std::to_string(count) +
                     (count == 1 ? " process that outlived its tool:\n"
                                 : " processes that outlived their tools:\n");
  for (const StoppedProcess& process : named) {
    text += "  pid " + std::to_string(process.id) + ": " + process.command + "\n";
  }
  if (count > named.size()) text += "  and " + std::to_string(count - named.size()) + " more\n";
  return text;
}

}  // namespace gz::platform
