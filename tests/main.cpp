// The suite executable: hands the golden table to the runner.
#include "platform/system.hpp"
#include "runner/entry/run_entry.hpp"
#include "tests/golden_zib.hpp"

int main(int argc, char** argv) {
  const auto arguments = gz::platform::process_arguments(argc, argv);
  return gz::run_entry(arguments, gz::golden::golden_tests());
}
