// EnvironmentLookup: how a part of the runner that calls no system function reads a variable.
#pragma once

#include <concepts>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/result.hpp"

namespace gz {

/// The environment's variables as the options read them: as text, as a value that is not text
/// (shown as a message shows it), and as a path taken as the system holds it. The entry makes the
/// process's own; a test gives a text lookup alone, in which no value is anything but text.
class EnvironmentLookup {
 public:
  using TextLookup = std::function<std::optional<std::string>(const std::string& name)>;
  using PathLookup = std::function<Result<std::optional<std::filesystem::path>, std::string>(
      const std::string& name)>;

  /// A lookup of text alone: a value not text is never set, a path is its text's UTF-8.
  template <class F>
  requires std::invocable<const F&, const std::string&> EnvironmentLookup(F text)  // NOLINT
      : text_(std::move(text)) {}
  EnvironmentLookup(TextLookup text, TextLookup not_text, PathLookup path)
      : text_(std::move(text)), not_text_(std::move(not_text)), path_(std::move(path)) {}

  /// The value as UTF-8 text; none when it is unset or not valid text.
  std::optional<std::string> operator()(const std::string& name) const { return text_(name); }

  /// A value that is not valid text, as a message shows it; none when unset or text.
  std::optional<std::string> not_text(const std::string& name) const {
    if (!not_text_) return std::nullopt;
    return not_text_(name);
  }

  /// The value as a path; none when unset; the value as a message shows it when it names no path.
  Result<std::optional<std::filesystem::path>, std::string> path(const std::string& name) const {
    if (path_) return path_(name);
    const auto text = text_(name);
    if (!text) return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(
        std::filesystem::path(std::u8string(text->begin(), text->end())));
  }

  /// Whether the value is set and not empty, whatever its bytes.
  bool set_and_not_empty(const std::string& name) const {
    if (const auto text = text_(name)) return !text->empty();
    return not_text(name).has_value();
  }

 private:
  TextLookup text_;
  TextLookup not_text_;
  PathLookup path_;
};

}  // namespace gz
