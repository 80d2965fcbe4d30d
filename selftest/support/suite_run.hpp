// SuiteRun: one run of the real golden_zib over the scratch suite root, as its caller sees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::selftest {

struct SuiteRun {
  std::int32_t status = 0;
  std::string out;
  std::string err;  // the bytes as written
};

/// Runs golden_zib (GOLDEN_ZIB_SCRATCH, of the target that defines it) with `arguments` and, for
/// it alone, the variables `golden`, so that this process runs it without the suite's own time
/// limit. A run that cannot be had is a failure of the calling test, and an empty result.
inline SuiteRun run_scratch_suite(const std::vector<std::string>& arguments,
                                  const golden::Environment& golden = {}) {
  golden::ZibCommand command(platform::path_from_text(GOLDEN_ZIB_SCRATCH));
  for (const auto& argument : arguments) command.arg(argument);
  for (const auto& [name, value] : golden) command.env(name, value);
  const auto run = command.run();
  if (!run) {
    ADD_FAILURE() << detailed(run.error());
    return {};
  }
  return {run->exit_code, run->stdout_bytes, run->stderr_bytes};
}

}  // namespace gz::selftest
