// Every test of golden_selftest leaves the standard streams and the terminate handler as it found
// them. The runner gives std::cout, std::cerr and std::clog buffers of its own, and its guard
// takes std::terminate, for the life of the process; in a test process that would change what
// every later test sees: on Windows, text that GoogleTest's capture of standard error reads
// (through the C runtime's text mode) arrives differently through the runner's buffer. Tests run
// one process each under CTest and all in one process in CI, so a test that leans on what an
// earlier one left would pass in one and fail in the other.
#include <gtest/gtest.h>

#include <exception>
#include <iostream>
#include <streambuf>

namespace {

class ProcessKept final : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    out_ = std::cout.rdbuf();
    err_ = std::cerr.rdbuf();
    log_ = std::clog.rdbuf();
    terminate_ = std::get_terminate();
  }

  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
    std::clog.rdbuf(log_);
    std::set_terminate(terminate_);
  }

 private:
  std::streambuf* out_ = nullptr;
  std::streambuf* err_ = nullptr;
  std::streambuf* log_ = nullptr;
  std::terminate_handler terminate_ = nullptr;
};

// Before main: the listeners are complete when GoogleTest's main runs the tests.
const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessKept);
  return true;
}();

}  // namespace
