// Type names through the C++ ABI's demangler, which every toolchain we build with (GCC on POSIX,
// mingw-w64 on Windows) provides.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/diagnostics.hpp"

namespace gz::platform {
namespace {

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

}  // namespace

std::optional<std::string> demangled_name(const char* mangled) {
  int status = 0;
  const std::unique_ptr<char, FreeDeleter> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
  if (status != 0 || name == nullptr) return std::nullopt;
  return std::string(name.get());
}

std::string readable_type_name(const std::type_info& type) {
  return demangled_name(type.name()).value_or(type.name());
}

std::optional<std::string> current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return std::nullopt;
  return readable_type_name(*type);
}

}  // namespace gz::platform
