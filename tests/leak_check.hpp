// Processes that outlive their tools as a failure of the test whose home they came from: with
// GOLDEN_LEAKS=fail, a test's processes that left their tool's group and still run when the test
// has ended (found by the HOME their environment names) are stopped, and the test fails naming
// each. Without it they are stopped at the end of the run, with a note on standard error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gz::golden {

/// Records the homes that the calling thread makes while it lives, when GOLDEN_LEAKS is `fail`.
class ScopedLeakCheck {
 public:
  ScopedLeakCheck();
  ScopedLeakCheck(const ScopedLeakCheck&) = delete;
  ScopedLeakCheck& operator=(const ScopedLeakCheck&) = delete;
  ~ScopedLeakCheck();

  /// Stops what the homes' processes left running outside their tools' groups; fails the test,
  /// naming each, when there was any.
  void check();

 private:
  friend void note_home_made(const std::filesystem::path& home);

  bool on_ = false;
  ScopedLeakCheck* previous_ = nullptr;
  std::vector<std::string> homes_;  // as HOME gives them
};

/// Tells the calling thread's leak check (if any) of a home that it made.
void note_home_made(const std::filesystem::path& home);

/// Runs the test `Test` with a leak check after it; a test function that needs no context.
template <void (*Test)()>
void with_leak_check(const void* /*context*/) {
  ScopedLeakCheck leaks;
  Test();
  leaks.check();
}

}  // namespace gz::golden
