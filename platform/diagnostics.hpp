// What a failure report can say about the program's state: the call stack and type names.
#pragma once

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace gz::platform {

/// The calling thread's call stack, innermost frame first, one readable line per frame; empty
/// where the system offers no way to walk the stack.
std::vector<std::string> stack_trace();

/// The name of `type` as its source spells it where the toolchain can tell, else the toolchain's
/// own name for it.
std::string readable_type_name(const std::type_info& type);

/// `mangled` as its source spells it, when the toolchain's demangler understands it.
std::optional<std::string> demangled_name(const char* mangled);

/// The readable name of the type of the exception being handled, when the toolchain can tell;
/// none outside a handler or where it cannot.
std::optional<std::string> current_exception_type_name();

}  // namespace gz::platform
