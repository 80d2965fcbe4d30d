// Entry point of the zib tool: hands the process's arguments, streams and environment to run_zib.
#include <iostream>
#include <string>
#include <vector>

#include "zib/zib_commands.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  const int code =
      gz::zib::run_zib(args, std::cin, std::cout, std::cerr, gz::zib::environment_from_process());
  std::cout.flush();
  return code;
}
