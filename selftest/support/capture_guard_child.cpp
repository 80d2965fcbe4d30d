// A program whose one test ends the process from a noexcept function, for the capture guard.
#include <atomic>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runner/console/standard_output.hpp"
#include "runner/execution/capture.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/thread_label.hpp"
#include "runner/execution/worker_thread.hpp"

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

void prints_then_fails_in_noexcept(const void* /*context*/) {
  std::cout << "printed before\n";
  fails_in_noexcept();
}

void prints_then_throws_in_noexcept(const void* /*context*/) {
  std::cout << "printed before\n";
  throws_in_noexcept();
}

// Set once the runner thread is writing report lines.
std::atomic<bool> g_reporting{false};

// Much more captured output than a pipe holds, so that writing it out takes a while.
void prints_much_then_fails_in_noexcept(const void* /*context*/) {
  while (!g_reporting.load()) {
  }
  const std::string line(127, 'x');
  for (int i = 0; i < 16384; ++i) std::cout << line << '\n';
  fails_in_noexcept();
}

}  // namespace

// The argument chooses how the test ends: "test_failure", "exception", or "report_racing" (a
// test failure while the runner thread keeps writing report lines).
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
  if (mode == "report_racing") entry.function = prints_much_then_fails_in_noexcept;
  gz::ResultQueue queue;
  auto worker = gz::start_test(0, entry, true, gz::RunOptions{}, queue);
  if (mode == "report_racing") {
    for (;;) {
      (void)gz::standard_output().write_all("report\n");
      g_reporting.store(true);
    }
  }
  // Never returns: the test ends the process.
  queue.pop();
  return 3;
}
