// Formatting of Error values.
#include "common/error.hpp"

namespace gz {

Error system_error(int code, std::string path) {
  return Error{std::error_code(code, std::system_category()), {}, std::move(path)};
}

std::string describe(const Error& error) {
  return error.description.empty() ? error.code.message() : error.description;
}

std::string detailed(const Error& error) {
  std::string text;
  if (!error.path.empty()) text += "at path \"" + error.path + "\": ";
  text += describe(error);
  text += " (os error " + std::to_string(error.code.value()) + ", category " +
          error.code.category().name() + ")";
  return text;
}

}  // namespace gz
