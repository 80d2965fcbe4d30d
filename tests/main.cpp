// The suite executable: hands the golden table to the runner.
#include <string>
#include <variant>
#include <vector>

#include "platform/contained_groups.hpp"
#include "platform/descendants.hpp"
#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "runner/entry/exit_status.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/execution/user_lines.hpp"
#include "runner/options/command_line.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"
#include "tests/suite_settings.hpp"

namespace {

// Whether the command line asks for the help text (and nothing that stops it first).
bool asks_for_help(const std::vector<std::string>& arguments) {
  const auto parsed = gz::parse_command_line(
      arguments, [](const std::string& name) { return gz::platform::env_text(name); });
  return std::holds_alternative<gz::HelpRequested>(parsed);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard stream stays closed, and no file of the program's takes its number.
  gz::platform::hold_standard_descriptors();
  // Before any other thread: the ending signals reach the program through one thread of their
  // own, which stops the tools, lets the run name the tests it cut off, and ends the program.
  gz::platform::receive_ending_signals();
  const auto arguments = gz::platform::process_arguments(argc, argv);
  // A bad setting stops the program before any test can run with it.
  gz::golden::check_settings();
  if (const auto unblessable = gz::golden::unblessable_golden_file()) gz::fatal(*unblessable);
  // The case files become tests beside the nine; one that cannot be read stops the program before
  // anything is listed or run.
  const auto tests = gz::golden::case_files::load_golden_tests(gz::golden::golden_tests());
  if (!tests) {
    // The help reads no case file: it is there whatever they hold.
    if (asks_for_help(arguments)) return gz::run_entry(arguments, gz::golden::golden_tests());
    // Through the streams a run writes with: unbuffered, and a line feed as it is on every system.
    gz::install_capture_streams();
    for (const std::string& error : tests.error()) gz::write_error_line(error);
    return gz::kFailureStatus;
  }
  // What blessing changed is summed up as the program ends, also when a signal ends it.
  if (const auto blessing = gz::golden::blessing(); blessing && *blessing) {
    gz::platform::set_last_words(gz::golden::summary_of_blessing);
  }
  // A daemon that a tool starts leaves the tool's group: it comes to the suite instead of the
  // system, and goes when the run ends.
  (void)gz::platform::adopt_orphans();
  // check_settings has refused a bad value already.
  const auto blessing = gz::golden::blessing();
  const int status = gz::run_entry(arguments, *tests,
                                   gz::SuiteTraits{.rewrites_expectations = blessing && *blessing});
  // A signal that came after the run's last look for it still ends the program by the signal.
  gz::platform::take_pending_ending_signal();
  {
    // An ending signal's own sweep waits for this one instead of running beside it.
    const gz::platform::StartsHeldBack no_starts;
    (void)gz::platform::stop_descendants();
  }
  gz::platform::write_last_words();
  return status;
}
