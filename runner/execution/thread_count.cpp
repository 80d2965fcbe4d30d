// The run's thread count, from the command line, the environment or the machine.
#include "runner/execution/thread_count.hpp"

#include "platform/system.hpp"
#include "runner/execution/fatal.hpp"

namespace gz {

std::size_t run_thread_count(const RunOptions& options) {
  if (options.test_threads) return *options.test_threads;
  const auto& from_environment = options.threads_variable;
  if (!from_environment) fatal(from_environment.error());
  if (*from_environment) return **from_environment;
  const unsigned processors = platform::logical_processor_count();
  return processors == 0 ? 1 : processors;
}

}  // namespace gz
