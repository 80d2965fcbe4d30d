// The process's own environment, as the options read it.
#include "runner/entry/process_environment.hpp"

#include <string>

#include "platform/environment.hpp"

namespace gz {

EnvironmentLookup process_environment() {
  return EnvironmentLookup([](const std::string& name) { return platform::env_text(name); },
                           [](const std::string& name) { return platform::env_not_text(name); },
                           [](const std::string& name) { return platform::env_path(name); });
}

}  // namespace gz
