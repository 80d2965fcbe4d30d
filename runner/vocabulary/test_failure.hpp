// The TestFailure that carries a failed check of a test to the runner.
#pragma once

#include <source_location>
#include <string>
#include <utility>

namespace gz {

/// Ends the current test. Not a std::exception, so that `catch (const std::exception&)` in code
/// under test cannot swallow it. Its failure report has been written when it is thrown.
class TestFailure {
 public:
  TestFailure(std::string message, std::source_location where)
      : message_(std::move(message)), where_(where) {}
  const std::string& message() const { return message_; }
  const std::source_location& where() const { return where_; }

 private:
  std::string message_;
  std::source_location where_;
};

}  // namespace gz
