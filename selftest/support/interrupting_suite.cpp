// golden_zib's program over the scratch suite root (its case files and blessing included) that
// interrupts its own run, as Ctrl-C (POSIX: SIGINT) would, once every file named in
// INTERRUPTING_SUITE_WHEN (names separated by '|') holds text: the way into the same ending where
// no console event can be sent to it (wine).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "platform/windows.hpp"
#else
#include <signal.h>
#endif

#include "platform/contained_groups.hpp"
#include "platform/descendants.hpp"
#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/system.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/user_lines.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_zib.hpp"
#include "tests/suite_settings.hpp"

namespace {

#ifdef _WIN32
constexpr int kInterrupt = CTRL_C_EVENT;
#else
constexpr int kInterrupt = SIGINT;
#endif

bool holds_text(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  return static_cast<bool>(in >> text);
}

void interrupt_when_written(std::vector<std::string> files) {
  for (;;) {
    bool all = true;
    for (const std::string& file : files) all = all && holds_text(file);
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gz::platform::deliver_ending_signal({kInterrupt});
}

}  // namespace

int main(int argc, char** argv) {
  gz::platform::receive_ending_signals();
  const auto arguments = gz::platform::process_arguments(argc, argv);
  gz::golden::check_settings();
  // The case files and the summary of blessing as golden_zib's own main has them.
  const auto tests = gz::golden::case_files::load_golden_tests(gz::golden::golden_tests());
  if (!tests) {
    gz::install_capture_streams();
    for (const std::string& error : tests.error()) gz::write_error_line(error);
    return 101;
  }
  if (const auto blessing = gz::golden::blessing(); blessing && *blessing) {
    gz::platform::set_last_words(gz::golden::summary_of_blessing);
  }
  (void)gz::platform::adopt_orphans();
  std::vector<std::string> files;
  const std::string when = gz::platform::env_text("INTERRUPTING_SUITE_WHEN").value_or("");
  for (std::size_t at = 0; at < when.size();) {
    const std::size_t end = std::min(when.find('|', at), when.size());
    files.push_back(when.substr(at, end - at));
    at = end + 1;
  }
  std::thread(interrupt_when_written, files).detach();
  const int status = gz::run_entry(arguments, *tests);
  {
    const gz::platform::StartsHeldBack no_starts;
    (void)gz::platform::stop_descendants();
  }
  gz::platform::write_last_words();
  return status;
}
