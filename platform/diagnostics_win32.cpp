// Call stacks and type names on Windows: no stack walk; type names through the C++ ABI's
// demangler, which the GNU toolchains for Windows (mingw-w64) share with POSIX.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/diagnostics.hpp"

namespace gz::platform {
namespace {

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

std::optional<std::string> demangle(const char* mangled) {
  int status = 0;
  const std::unique_ptr<char, FreeDeleter> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
  if (status != 0 || name == nullptr) return std::nullopt;
  return std::string(name.get());
}

}  // namespace

std::vector<std::string> stack_trace() {
  // Frames without symbols would be bare addresses: no report is better for them.
  return {};
}

std::string readable_type_name(const std::type_info& type) {
  return demangle(type.name()).value_or(type.name());
}

std::optional<std::string> current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return std::nullopt;
  return readable_type_name(*type);
}

}  // namespace gz::platform
