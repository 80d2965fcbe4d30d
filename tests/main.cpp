// The suite executable: hands the golden table to the runner.
#include "platform/system.hpp"
#include "runner/entry/run_entry.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_zib.hpp"
#include "tests/suite_settings.hpp"

int main(int argc, char** argv) {
  const auto arguments = gz::platform::process_arguments(argc, argv);
  // A bad setting stops the program before any test can run with it.
  gz::golden::check_settings();
  const int status = gz::run_entry(arguments, gz::golden::golden_tests());
  if (const auto blessing = gz::golden::blessing(); blessing && *blessing) {
    const auto summary = gz::golden::blessing_summary(gz::golden::blessed_files());
    (void)gz::platform::write_standard(gz::platform::StandardStream::Error, summary);
  }
  return status;
}
