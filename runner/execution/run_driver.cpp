// A minimal run: every test in table order on the calling thread, one line per result.
#include "runner/execution/run_driver.hpp"

#include <exception>
#include <iostream>

#include "runner/execution/failure.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/options/command_line.hpp"

namespace gz {

int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table) {
  if (const auto status = finish_command_line(parse_command_line(arguments))) return *status;
  int failed = 0;
  for (const TestEntry& entry : table) {
    set_current_thread_label(std::string(entry.name));
    bool passed = true;
    try {
      entry.function();
    } catch (const TestFailure&) {
      passed = false;
    } catch (const std::exception& error) {
      write_failure_report(std::string("test threw an exception: ") + error.what(),
                           std::source_location::current());
      passed = false;
    } catch (...) {
      write_failure_report("test threw a value that is not an exception",
                           std::source_location::current());
      passed = false;
    }
    std::cout << "test " << entry.name << " ... " << (passed ? "ok" : "FAILED") << std::endl;
    if (!passed) ++failed;
  }
  set_current_thread_label("main");
  return failed == 0 ? 0 : 101;
}

}  // namespace gz
