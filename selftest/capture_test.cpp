// Tests of per-thread capture and of the capture guard for failures that end the process.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <string>

#include "platform/process.hpp"
#include "runner/execution/capture.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/scoped_env.hpp"

namespace gz {
namespace {

// A slot belongs to the thread that set it: the plain std::jthread started under it has none, so
// its line goes to the real standard output, which gtest captures here.
TEST(Capture, SlotDecidesWhereEachThreadsPrintingGoes) {
  install_capture_streams();
  const auto buffer = std::make_shared<CapturedOutput>();
  ::testing::internal::CaptureStdout();
  {
    const ScopedCaptureSlot capture(buffer);
    std::cout << "captured " << 1 << '\n';
    // Declared after the slot and so destroyed first: its destructor joins the thread while the
    // slot is still set, and its line is out before "after".
    std::jthread other([] { std::cout << "not captured\n"; });
  }
  std::cout << "after\n";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "not captured\nafter\n");
  EXPECT_EQ(buffer->contents(), "captured 1\n");
  EXPECT_EQ(current_capture_slot(), nullptr);
}

// Ending the inner slot must restore the outer one rather than clear it, so "again" joins "outer "
// in the same buffer.
TEST(Capture, NestedSlotsGiveBackTheOuterOne) {
  install_capture_streams();
  const auto outer = std::make_shared<CapturedOutput>();
  const auto inner = std::make_shared<CapturedOutput>();
  {
    const ScopedCaptureSlot outer_capture(outer);
    std::cout << "outer ";
    {
      const ScopedCaptureSlot inner_capture(inner);
      EXPECT_EQ(current_capture_slot(), inner);
      std::cout << "inner";
    }
    EXPECT_EQ(current_capture_slot(), outer);
    std::cout << "again";
  }
  EXPECT_EQ(current_capture_slot(), nullptr);
  EXPECT_EQ(outer->contents(), "outer again");
  EXPECT_EQ(inner->contents(), "inner");
}

// Unlike a plain thread, a CapturedThread prints into its starter's slot, and so does one started
// from within it. Standard output and standard error share the one buffer, and both threads must
// be done when the block ends, as the buffer is read right after.
TEST(Capture, CapturedThreadsInheritTheirStartersSlot) {
  install_capture_guard();
  // Stops the test here when inheritance is off, since the expectations below rest on it.
  ASSERT_TRUE(capture_inheritance_on());
  const auto buffer = std::make_shared<CapturedOutput>();
  {
    const ScopedCaptureSlot capture(buffer);
    CapturedThread thread([] {
      std::cout << "from the thread\n";
      CapturedThread grandchild([] { std::cerr << "and its own\n"; });
    });
  }
  // Taking the contents also empties the buffer, which the next line checks.
  EXPECT_EQ(buffer->take(), "from the thread\nand its own\n");
  EXPECT_EQ(buffer->contents(), "");
}

struct ChildRun {
  std::int32_t status = 0;
  std::string out;
  std::string err;
};

// Runs the helper program with `mode` as its only argument and collects its exit code and both
// streams. A child that could not be run fails the test here and gives an empty ChildRun, whose
// status 0 also fails the callers' non-zero check.
ChildRun run_guard_child(const std::string& mode) {
  // The reports this file expects end with the note, not a backtrace.
  const selftest::ScopedEnv no_backtrace(std::string(kBacktraceVariable), std::nullopt);
  auto run = platform::run_child(platform::ChildSpec{CAPTURE_GUARD_CHILD, {mode}, {}});
  EXPECT_TRUE(run.has_value());
  if (!run) return {};
  return {run->exit_code, std::move(run->out), std::move(run->err)};
}

// Replaces what varies between runs and edits, the thread id and the position: "' (7) panicked at
// capture_guard_child.cpp:12:3:" becomes "' (ID) panicked at capture_guard_child.cpp:L:C:". The
// folder before the file name stays, so callers build it with display_source_file.
std::string normalised(std::string_view text) {
  return std::regex_replace(
      std::regex_replace(std::string(text), std::regex(R"(' \(\d+\) panicked)"), "' (ID) panicked"),
      std::regex(R"(capture_guard_child\.cpp:\d+:\d+:)"), "capture_guard_child.cpp:L:C:");
}

// Spelled out instead of built from kBacktraceVariable, so that a changed name or wording fails
// these tests.
const char* const kNote =
    "note: run with `GOLDEN_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// The report is part of the captured output, so both arrive on standard output and standard error
// stays empty. The blank line between them is the line feed that opens each report.
TEST(CaptureGuard, WritesTheCapturedOutputWithItsReportWhenATestFailureEndsTheProcess) {
  const ChildRun run = run_guard_child("test_failure");
  EXPECT_NE(run.status, 0);
  // The failure wrote its report into the captured output before it was thrown.
  EXPECT_EQ(normalised(run.out),
            "printed before\n\nthread 'guarded' (ID) panicked at " +
                display_source_file("selftest/support/capture_guard_child.cpp") +
                ":L:C:\nended inside noexcept\n" + kNote);
  EXPECT_EQ(run.err, "");
}

// Here no report was written before the throw, so the streams part: the captured output goes to
// standard output, the report of the exception to standard error.
TEST(CaptureGuard, ReportsAnExceptionThatEndsTheProcessAfterTheCapturedOutput) {
  const ChildRun run = run_guard_child("exception");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "printed before\n");
  EXPECT_EQ(normalised(run.err),
            "\nthread 'guarded' (ID) panicked at " +
                display_source_file("selftest/support/capture_guard_child.cpp") +
                ":L:C:\ntest threw an exception of type `std::runtime_error`: boom\n" + kNote);
}

TEST(CaptureGuard, HoldsBackTheReportWhileItWritesTheCapturedOutput) {
  const ChildRun run = run_guard_child("report_racing");
  EXPECT_NE(run.status, 0);
  // Report lines may come before the guard takes the streams, never after.
  std::string_view out = run.out;
  while (out.starts_with("report\n")) out.remove_prefix(7);
  std::string expected;
  // 16384 lines of 128 bytes, 2 MiB in all, which the child's output must hold in one unbroken
  // piece.
  for (int i = 0; i < 16384; ++i) expected += std::string(127, 'x') + "\n";
  expected += "\nthread 'guarded' (ID) panicked at " +
              display_source_file("selftest/support/capture_guard_child.cpp") +
              ":L:C:\nended inside noexcept\n" + kNote;
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both long texts on a mismatch.
  EXPECT_TRUE(normalised(std::string(out)) == expected)
      << "report lines stand inside the captured output";
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace gz
