// The system's errors on POSIX: errno values, worded and classified by the standard library.
#include "platform/system_error.hpp"

#include <utility>

namespace gz::platform {

const std::error_category& system_error_category() {
  return std::system_category();
}

Error system_error(int code, std::string path) {
  return Error{std::error_code(code, system_error_category()), {}, std::move(path)};
}

Error error_of_kind(std::errc kind, std::string description, std::string path) {
  return Error{std::make_error_code(kind), std::move(description), std::move(path)};
}

}  // namespace gz::platform
