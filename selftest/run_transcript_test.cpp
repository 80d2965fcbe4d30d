// Tests of the transcript's blocks and of when a transcript records and writes them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runner/execution/failure.hpp"
#include "selftest/support/fake_suite.hpp"
#include "tests/run_transcript.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// Builds a run that ended with exit code 0. The sizes come from the full texts while the starts
// may be shortened by transcript_start, and a block needs both to say how much was left out.
TranscriptRun finished(std::string_view out, std::string_view err) {
  TranscriptRun run;
  run.command = "/p/zib list";
  run.home = "/t/.tmpAbC123";
  run.ending = "exit code: 0";
  run.has_outputs = true;
  run.stdout_start = transcript_start(out);
  run.stderr_start = transcript_start(err);
  run.stdout_size = out.size();
  run.stderr_size = err.size();
  return run;
}

TEST(TranscriptBlock, ShowsTheCommandHomeEndingAndBothOutputs) {
  // The first output is 6 bytes in three lines: the empty one still gets its "| " prefix, and the
  // carriage return is written out as a visible \r. The second lacks a final line break, which is
  // noted in a line of its own so that it is not mistaken for part of the output.
  EXPECT_EQ(transcript_block(2, finished("a\n\nb\r\n", "x")),
            "==== child 2: /p/zib list\n"
            "home: /t/.tmpAbC123\n"
            "exit code: 0\n"
            "stdout: 6 bytes\n"
            "| a\n"
            "| \n"
            "| b\\r\n"
            "stderr: 1 byte\n"
            "| x\n"
            "(no line break at the end)\n");
  // An empty output gets the single word and no note about a missing line break.
  EXPECT_EQ(transcript_block(1, finished("", "")),
            "==== child 1: /p/zib list\nhome: /t/.tmpAbC123\nexit code: 0\n"
            "stdout: empty\nstderr: empty\n");
}

TEST(TranscriptBlock, ARunThatDidNotFinishShowsHowItEndedAndNoOutputs) {
  // Home and has_outputs are left at their defaults: the home then reads "none", and the stdout
  // and stderr parts are missing altogether, which differs from outputs that are "empty".
  TranscriptRun run;
  run.command = "bash -c 'echo hi'";
  run.ending = "could not start: at path \"bash\": program not found";
  EXPECT_EQ(transcript_block(1, run),
            "==== child 1: bash -c 'echo hi'\n"
            "home: none\n"
            "could not start: at path \"bash\": program not found\n");
}

TEST(TranscriptBlock, OutputsAreCutAfter64KiBWithTheirFullSize) {
  std::string out(100000, 'x');
  // The three bytes replace three others, so the size stays 100000. They start at offset 65535, so
  // a cut at exactly 65536 would keep one byte of the character and drop two.
  out.replace(kTranscriptOutputLimit - 1, 3, "\xE2\x9C\x93");  // a sequence across the cut
  // Standard error is exactly as long as the limit and so must not count as cut.
  const std::string block =
      transcript_block(1, finished(out, std::string(kTranscriptOutputLimit, '\n')));
  // The character across the cut is shown whole: 65535 times x and then its three bytes, although
  // the heading still names 65536.
  const std::string shown = "| " + std::string(kTranscriptOutputLimit - 1, 'x') + "\xE2\x9C\x93\n";
  EXPECT_NE(block.find("stdout: 100000 bytes, the first 65536 shown\n" + shown +
                       "(cut after 65536 of 100000 bytes)\nstderr: 65536 bytes\n| \n"),
            std::string::npos);
  EXPECT_TRUE(block.ends_with("| \n| \n"));
  // The kept start is three bytes longer than the limit, enough to complete a UTF-8 sequence of up
  // to four bytes whose first byte is the last one within the limit.
  EXPECT_EQ(transcript_start(out).size(), kTranscriptOutputLimit + 3);
}

class TranscriptScopeTest : public selftest::FakeSuiteTest {};

TEST_F(TranscriptScopeTest, RecordsOnlyWithTheVariableAndWritesOnlyOnFailure) {
  set(kTranscriptVariable, std::nullopt);
  {
    const ScopedTranscript transcript;
    EXPECT_FALSE(transcript_recording());
  }
  set(kTranscriptVariable, "1");
  // The body runs as a test of its own whose outcome and report are handed back, so a failure
  // inside it does not fail this test.
  const auto passing = selftest::run_capturing([] {
    const ScopedTranscript transcript;
    EXPECT_TRUE(transcript_recording());
    record_transcript_run(finished("out\n", ""));
  });
  EXPECT_TRUE(passing.passed);
  // The recorded run is dropped when the test passes.
  EXPECT_EQ(passing.report, "");
  EXPECT_FALSE(transcript_recording());

  const auto failing = selftest::run_capturing([] {
    const ScopedTranscript transcript;
    record_transcript_run(finished("out\n", ""));
    add_transcript_note("a note\n");
    fail("it failed");
  });
  EXPECT_FALSE(failing.passed);
  // The blocks and notes come in the order they were added, ahead of the failure's own message.
  // The run is child 1 again: numbering starts afresh with each transcript.
  EXPECT_TRUE(failing.report.starts_with(transcript_block(1, finished("out\n", "")) + "a note\n\n"
                                                                                      "thread '"))
      << failing.report;
  EXPECT_FALSE(transcript_recording());
}

TEST_F(TranscriptScopeTest, AnExceptionOtherThanAFailureStillShowsTheRuns) {
  set(kTranscriptVariable, "1");
  // The exception is thrown outside run_capturing, so no failure report is made; the blocks are
  // written to standard error as the transcript's scope is left.
  testing::internal::CaptureStderr();
  try {
    const ScopedTranscript transcript;
    record_transcript_run(finished("out\n", ""));
    throw std::runtime_error("disk gone");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), transcript_block(1, finished("out\n", "")));
  // A failure's report wrote the blocks already: they are not written twice.
  const auto failing = selftest::run_capturing([] {
    const ScopedTranscript transcript;
    record_transcript_run(finished("out\n", ""));
    fail("it failed");
  });
  const std::size_t block = failing.report.find("==== child 1:");
  ASSERT_NE(block, std::string::npos) << failing.report;
  // Searching again from just past the first heading finds a second copy, if there is one.
  EXPECT_EQ(failing.report.find("==== child 1:", block + 1), std::string::npos) << failing.report;
}

}  // namespace
}  // namespace gz::golden
