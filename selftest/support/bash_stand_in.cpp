// A Windows stand-in for bash that runs only the golden suite's `echo 'TEXT' | PROGRAM ARGS...`.
//
// PROGRAM starts with "TEXT\n" on its standard input; its output streams and its exit code pass
// through. For test machines without a bash, wine among them.
#include <string>

#include "platform/process.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"
#include "selftest/support/pipeline_script.hpp"

namespace {

constexpr int kUsageFailure = 2;
constexpr int kCommandNotFound = 127;  // what bash gives for a command it cannot start

int refuse(const std::string& why) {
  (void)gz::platform::write_standard(gz::platform::StandardStream::Error,
                                     "bash stand-in: " + why +
                                         "; only -c \"echo 'TEXT' | PROGRAM ARGS...\" is "
                                         "understood\n");
  return kUsageFailure;
}

}  // namespace

int main(int argc, char** argv) {
  using gz::platform::StandardStream;
  const auto arguments = gz::platform::process_arguments(argc, argv);
  if (arguments.size() != 3 || arguments[1] != "-c") return refuse("unexpected arguments");
  const auto pipeline = gz::selftest::parse_echo_pipeline(arguments[2]);
  if (!pipeline) return refuse("unexpected script: " + arguments[2]);

  gz::platform::ChildSpec spec{pipeline->program, pipeline->args, {}};
  spec.input = pipeline->text + "\n";
  auto run = gz::platform::run_child(spec);
  if (!run && run.error().kind == gz::platform::ChildFailure::NotStarted) {
    (void)gz::platform::write_standard(
        StandardStream::Error,
        "bash: " + pipeline->program + ": " + gz::describe(run.error().error) + "\n");
    return kCommandNotFound;
  }
  if (!run) {
    (void)gz::platform::write_standard(StandardStream::Error,
                                       "bash stand-in: " + gz::detailed(run.error().error) + "\n");
    return 1;
  }
  (void)gz::platform::write_standard(StandardStream::Output, run->out);
  (void)gz::platform::write_standard(StandardStream::Error, run->err);
  return run->exit_code;
}
