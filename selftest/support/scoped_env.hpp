// ScopedEnv: sets or unsets an environment variable for one scope, then restores it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/environment.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#else
extern char** environ;
#endif

namespace gz::selftest {

/// Whether a variable can hold bytes that are not UTF-8: Windows keeps every value as UTF-16.
#ifdef _WIN32
inline constexpr bool kRawBytesKept = false;
#else
inline constexpr bool kRawBytesKept = true;
#endif

class ScopedEnv {
 public:
  /// Sets `name` to `value` (empty included), or unsets it when `value` is none.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    old_ = current(name_);
    assign(value);
  }
  ~ScopedEnv() { assign(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
#ifdef _WIN32
  // The system's own copy, which tells an empty value from an unset one; the C runtime's copy
  // cannot hold an empty value.
  static std::optional<std::string> current(const std::string& name) {
    return platform::env_text(name);
  }
  void assign(const std::optional<std::string>& value) const {
    // The C runtime's copy follows for what it can hold, so that getenv agrees.
    _putenv_s(name_.c_str(), value ? value->c_str() : "");
    if (value && value->empty()) {
      ::SetEnvironmentVariableW(platform::wide_text(name_).c_str(), L"");
    }
  }
#else
  static std::optional<std::string> current(const std::string& name) {
    if (const char* old = std::getenv(name.c_str())) return old;
    return std::nullopt;
  }
  void assign(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

/// The names of the process's environment variables, as UTF-8 text.
inline std::vector<std::string> environment_names() {
  std::vector<std::string> names;
#ifdef _WIN32
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* at = block; at != nullptr && *at != L'\0';) {
    const std::wstring_view entry(at);
    at += entry.size() + 1;
    // A leading '=' belongs to the name: the per-drive folders are kept as "=C:=C:\folder".
    names.push_back(platform::narrow_text_lossy(entry.substr(0, entry.find(L'=', 1))));
  }
  ::FreeEnvironmentStringsW(block);
#else
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    names.push_back(text.substr(0, text.find('=')));
  }
#endif
  return names;
}

}  // namespace gz::selftest
