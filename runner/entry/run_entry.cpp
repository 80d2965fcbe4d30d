// The program's entry flow: the command line, then the listing or the run, then the exit status.
#include "runner/entry/run_entry.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/environment.hpp"
#include "platform/standard_stream.hpp"
#include "runner/entry/command_line_end.hpp"
#include "runner/entry/run_flow.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/options/command_line.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/failure_report.hpp"

namespace gz {
namespace {

// The variables of the split run and of an outside runner's protocol change what runs or where
// its files go: one that holds no valid text stops the program, never counts as unset.
void refuse_protocol_values_not_text() {
  struct Wanted {
    const char* variable;
    const char* should_be;
  };
  for (const Wanted& wanted : {
           Wanted{kPartitionVariable, "`slice:K/N` or `hash:K/N`"},
           Wanted{kTotalShardsVariable, "a positive integer"},
           Wanted{kShardIndexVariable, "a number below TEST_TOTAL_SHARDS"},
           Wanted{kTestOnlyVariable, "a filter of test names"},
           Wanted{kShardStatusFileVariable, "the path of the file to make"},
           Wanted{kPrematureExitFileVariable, "the path of the file to make"},
       }) {
    if (const auto shown = platform::env_not_text(wanted.variable)) {
      fatal(std::string(wanted.variable) + " is not valid text (`" + *shown + "`), should be " +
            wanted.should_be + ".");
    }
  }
}

// The runner's variables as the command line reads them. Most count a value that is not valid
// text as unset, which at worst changes how a run looks or runs, never its verdict. A time
// threshold (which --ensure-time enforces), a shuffle seed (which reproduces an order that
// failed) and the verdict on flaky tests (which fails a run that passed only on a later try) are
// taken on trust that a dropped value betrays: such a value is given as a message shows it
// (`\xff`), which their checks refuse, naming the variable, as any bad value.
std::optional<std::string> runner_variable(const std::string& name) {
  if (auto text = platform::env_text(name)) return text;
  for (const char* refused : {kTimeUnitVariable, kTimeIntegrationVariable, kTimeDocExampleVariable,
                              kShuffleSeedVariable, kFlakyVariable}) {
    if (name == refused) return platform::env_not_text(name);
  }
  return std::nullopt;
}

}  // namespace

int run_entry(std::span<const std::string> arguments, std::span<const TestEntry> table,
              const SuiteTraits& suite) {
  set_current_thread_label("main");
  platform::ignore_broken_pipe_signal();
  // From here on the standard streams write unbuffered, in order with the reports.
  install_capture_streams();
  refuse_protocol_values_not_text();
  CommandLineResult parsed;
  try {
    parsed = parse_command_line(arguments, runner_variable);
  } catch (const std::logic_error& misuse) {
    // The option table itself is wrong: a fault of this program, not of its caller.
    fatal(misuse.what());
  }
  if (const auto status = finish_command_line(parsed)) return *status;
  RunOptions& options = std::get<RunOptions>(parsed);
  if (suite.rewrites_expectations) options.retries = 0;
  return run_with_options(options, table);
}

}  // namespace gz
