// A Windows stand-in for bash that runs only the golden suite's `echo 'TEXT' | PROGRAM ARGS...`.
//
// PROGRAM starts with "TEXT\n" on its standard input; its output streams and its exit code pass
// through. For test machines without a bash, wine among them.
#include <string>
#include <thread>
#include <utility>

#include "platform/process.hpp"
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

  auto child = gz::platform::spawn({pipeline->program, pipeline->args, {}});
  if (!child) {
    (void)gz::platform::write_standard(
        StandardStream::Error,
        "bash: " + pipeline->program + ": " + gz::describe(child.error()) + "\n");
    return kCommandNotFound;
  }
  std::string out;
  std::string err;
  std::thread out_reader([&] {
    if (auto bytes = gz::platform::read_to_end(child->output)) out = std::move(*bytes);
  });
  std::thread err_reader([&] {
    if (auto bytes = gz::platform::read_to_end(child->error)) err = std::move(*bytes);
  });
  // A child that exits without reading leaves the pipe without a reader: like echo, ignore that.
  (void)gz::platform::write_all(child->input, pipeline->text + "\n");
  child->input.close();
  const auto status = child->process.wait();
  out_reader.join();
  err_reader.join();
  (void)gz::platform::write_standard(StandardStream::Output, out);
  (void)gz::platform::write_standard(StandardStream::Error, err);
  if (!status) {
    (void)gz::platform::write_standard(StandardStream::Error,
                                       "bash stand-in: " + gz::detailed(status.error()) + "\n");
    return 1;
  }
  return *status;
}
