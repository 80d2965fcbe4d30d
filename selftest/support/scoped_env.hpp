// ScopedEnv: sets or unsets an environment variable for one scope, then restores it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gz::test {

#ifdef _WIN32
/// Windows cannot hold a variable with an empty value: setting one removes it.
inline constexpr bool kEmptyValuesKept = false;
/// Windows turns the bytes of a value into UTF-16, so no value can be invalid text there.
inline constexpr bool kRawBytesKept = false;
#else
inline constexpr bool kEmptyValuesKept = true;
inline constexpr bool kRawBytesKept = true;
#endif

class ScopedEnv {
 public:
  /// Sets `name` to `value`, or unsets it when `value` is none.
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    assign(value);
  }
  ~ScopedEnv() { assign(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void assign(const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace gz::test
