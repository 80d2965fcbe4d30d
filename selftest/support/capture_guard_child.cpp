// A program whose one test ends the process from a noexcept function, for the capture guard.
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "runner/execution/capture.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/test_worker.hpp"

namespace {

void fails_in_noexcept() noexcept {
  gz::fail("ended inside noexcept");
}

void throw_runtime_error() {
  throw std::runtime_error("boom");
}

void throws_in_noexcept() noexcept {
  throw_runtime_error();
}

void prints_then_fails_in_noexcept() {
  std::cout << "printed before\n";
  fails_in_noexcept();
}

void prints_then_throws_in_noexcept() {
  std::cout << "printed before\n";
  throws_in_noexcept();
}

}  // namespace

// The argument chooses how the test ends: "test_failure" or "exception".
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string_view mode = argv[1];
  gz::set_current_thread_label("main");
  gz::install_capture_guard();
  gz::TestEntry entry;
  entry.name = "guarded";
  entry.source_file = "selftest/support/capture_guard_child.cpp";
  entry.start_line = 3;
  entry.start_column = 1;
  entry.function =
      mode == "test_failure" ? prints_then_fails_in_noexcept : prints_then_throws_in_noexcept;
  gz::ResultQueue queue;
  auto worker = gz::start_test(0, entry, true, gz::RunOptions{}, queue);
  // Never returns: the test ends the process.
  queue.pop();
  return 3;
}
