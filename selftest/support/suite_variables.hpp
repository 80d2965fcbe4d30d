// The environment variables that steer golden_zib and its runner. A test that starts golden_zib
// (or a twin of it) starts it without them, unless it sets them itself: a maintainer's shell may
// export any of them.
#pragma once

#include <string_view>

namespace gz::selftest {

/// Whether `name` steers golden_zib: every GOLDEN_ variable, the tool's location, the ones that
/// decide colour and those of an outside runner's test protocol.
inline bool is_suite_variable(std::string_view name) {
  if (name.starts_with("GOLDEN_")) return true;
  for (const std::string_view suite :
       {"NO_COLOR", "ZIB_BINARY", "TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON",
        "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE",
        "TESTBRIDGE_TEST_ONLY", "TEST_PREMATURE_EXIT_FILE"}) {
    if (name == suite) return true;
  }
  return false;
}

}  // namespace gz::selftest
