// TestEntry: one registered test, with what it expects of itself and where it comes from.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gz {

/// The test's expected failure.
struct PanicExpectation {
  enum class Kind { NotExpected, Expected, ExpectedWithText };
  Kind kind = Kind::NotExpected;
  /// For ExpectedWithText: the text the failure message must contain.
  std::string_view text;

  static constexpr PanicExpectation not_expected() { return {}; }
  static constexpr PanicExpectation expected() { return {Kind::Expected, {}}; }
  static constexpr PanicExpectation expected_with_text(std::string_view t) {
    return {Kind::ExpectedWithText, t};
  }
  friend constexpr bool operator==(const PanicExpectation&, const PanicExpectation&) = default;
};

/// Where a test comes from; chooses its time thresholds and its JUnit class name.
enum class TestOrigin { Unit, Integration, DocExample, Unknown };

enum class TestKind { Plain, Benchmark };

struct TestEntry {
  std::string_view name;
  /// The declaring source file relative to the suite root, with forward slashes.
  std::string_view source_file;
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
  bool ignored = false;
  std::optional<std::string_view> ignore_message;
  PanicExpectation should_panic;
  bool compile_fail = false;
  bool no_run = false;
  TestOrigin origin = TestOrigin::Unknown;
  TestKind kind = TestKind::Plain;
  /// Called with `context`; passes by returning, fails by throwing (a TestFailure for the
  /// suite's own checks).
  void (*function)(const void* context) = nullptr;
  /// What the test runs on (a case file's test: its case), viewed; none for most tests.
  const void* context = nullptr;
};

}  // namespace gz
