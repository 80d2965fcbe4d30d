// Test entries made by name for the runner's own tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runner/vocabulary/test_entry.hpp"

namespace gz::test_support {

/// A plain, not ignored entry of unknown origin with only its name set.
inline TestEntry named_entry(std::string_view name) {
  TestEntry entry;
  entry.name = name;
  return entry;
}

/// An ignored entry, with its ignore message when one is given.
inline TestEntry ignored_entry(std::string_view name,
                               std::optional<std::string_view> message = std::nullopt) {
  TestEntry entry = named_entry(name);
  entry.ignored = true;
  entry.ignore_message = message;
  return entry;
}

/// An entry that runs `function`, written at `file`:`line`:`column` (as its failure report and
/// the JUnit file name it), of `origin`.
inline TestEntry function_entry(std::string_view name, void (*function)(const void*),
                                std::string_view file, std::uint32_t line, std::uint32_t column = 1,
                                TestOrigin origin = TestOrigin::Integration) {
  TestEntry entry = named_entry(name);
  entry.source_file = file;
  entry.start_line = line;
  entry.start_column = column;
  entry.origin = origin;
  entry.function = function;
  return entry;
}

}  // namespace gz::test_support
