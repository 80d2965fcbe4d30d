// The process's own environment, as the options read it.
#pragma once

#include "runner/vocabulary/environment_lookup.hpp"

namespace gz {

/// The process's variables: as text, as a value that is not text (shown visibly), as a path the
/// system holds.
EnvironmentLookup process_environment();

}  // namespace gz
