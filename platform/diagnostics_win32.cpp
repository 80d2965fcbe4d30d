// Call stacks and type names on Windows: no stack walk; type names as the compiler gives them.
#include "platform/diagnostics.hpp"

namespace gz::platform {

std::vector<std::string> stack_trace() {
  return {};
}

std::string readable_type_name(const std::type_info& type) {
  return type.name();
}

std::optional<std::string> current_exception_type_name() {
  return std::nullopt;
}

}  // namespace gz::platform
