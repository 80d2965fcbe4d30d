// The runner's own fatal failures.
#include "runner/execution/fatal.hpp"

#include <cstdlib>
#include <iostream>

#include "common/visible_text.hpp"
#include "platform/ending_signals.hpp"
#include "platform/standard_stream.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/execution/thread_label.hpp"

namespace gz {

void fatal(std::string_view message, std::source_location where) {
  // Only the runner's own thread ends the program this way, and it may not have been named yet
  // (the command line is read before anything else).
  set_current_thread_label("main");
  // Whatever a message quotes (a setting's value, a file's name) cannot act on the terminal.
  write_failure_report(message_line_shown(message), where);
  std::cout.flush();
  // The report may wait behind an unfinished line of the run's report: it goes out first.
  platform::release_standard_error();
  // The program's last words (what blessing changed) end this way out too.
  platform::write_last_words();
  std::_Exit(101);
}

}  // namespace gz
