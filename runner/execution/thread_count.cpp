// The run's thread count, from the command line, the environment or the machine.
#include "runner/execution/thread_count.hpp"

#include "platform/environment.hpp"
#include "platform/system.hpp"
#include "runner/execution/fatal.hpp"
#include "runner/options/command_line.hpp"

namespace gz {

std::size_t run_thread_count(const RunOptions& options) {
  if (options.test_threads) return *options.test_threads;
  const auto from_environment =
      threads_from_environment([](const std::string& name) { return platform::env_text(name); });
  if (!from_environment) fatal(from_environment.error().message);
  if (*from_environment) return **from_environment;
  const unsigned processors = platform::logical_processor_count();
  return processors == 0 ? 1 : processors;
}

}  // namespace gz
