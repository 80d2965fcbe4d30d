// Tests of platform::run_child: arguments, exit codes, standard streams, environment, program
// search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "selftest/support/child_probe_path.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/test_system.hpp"

namespace gz::platform {
namespace {

using selftest::child_probe_path;

struct Finished {
  std::int32_t exit_code = 0;
  std::string out;
  std::string err;
};

// Runs a child to its end; a child that cannot be run fails the test.
Finished run_to_end(const ChildSpec& spec) {
  auto run = run_child(spec);
  if (!run) {
    // ADD_FAILURE records the failure but does not leave the function, so the caller goes on with
    // an empty result whose exit code is 0.
    ADD_FAILURE() << "cannot run " << spec.program << ": " << detailed(run.error().error);
    return {};
  }
  return {run->exit_code, std::move(run->out), std::move(run->err)};
}

Finished run_probe(std::vector<std::string> args,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
  return run_to_end({child_probe_path(), std::move(args), std::move(env)});
}

// Decided at run time, so the Windows rows and tests below are compiled on other platforms too.
bool is_windows() {
  return executable_suffix() == ".exe";
}

TEST(RunChildTest, EveryArgumentArrivesUnchanged) {
  // Windows passes all arguments as one string, in which backslashes are special only before a
  // quote. The two at the end of `trailing with space\\` would therefore merge with the closing
  // quote unless doubled. The empty first and last arguments show that none is dropped at the
  // ends.
  const std::vector<std::string> args = {
      "",
      "two words",
      "\ttab first",
      "line\nfeed",
      R"(embedded "quotes" here)",
      R"(")",
      R"(trailing\)",
      R"(trailing with space\\)",
      R"(\\server\share\folder with space)",
      R"(a\\\"b)",
      "grüße ☃ 𝄞",
      "*.cpp",
      "echo 'it'\\''s' | 'Z:/p/target/debug/zib.exe' deliver recvr senderid",
      "",
  };
  std::vector<std::string> probe_args = {"args"};
  probe_args.insert(probe_args.end(), args.begin(), args.end());
  const auto run = run_probe(probe_args);
  // A NUL ends each argument in the probe's output. No argument can contain one, so empty and
  // multi-line arguments keep clear bounds.
  std::string expected;
  for (const auto& arg : args) {
    expected += arg;
    expected += '\0';
  }
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
}

TEST(RunChildTest, MainsOwnArgumentsAreUtf8) {
  const std::vector<std::string> args = {"grüße ☃ 𝄞", "two words", ""};
  std::vector<std::string> probe_args = {"narrow-args"};
  probe_args.insert(probe_args.end(), args.begin(), args.end());
  std::string expected;
  for (const auto& arg : args) {
    expected += arg;
    expected += '\0';
  }
  EXPECT_EQ(run_probe(probe_args).out, expected);
}

TEST(RunChildTest, ExitCodesArriveInFull) {
  // The common cases stop at 255 because a POSIX parent normally gets only the low eight bits of
  // an exit code.
  std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"0", 0}, {"1", 1}, {"2", 2}, {"101", 101}, {"255", 255}};
  // Worked through for one row: 3221225477 - 4294967296 = -1073741819.
  if (is_windows()) {
    // Windows keeps all 32 bits; a status above 2147483647 reads as negative.
    cases.insert(cases.end(), {{"256", 256},
                               {"2147483647", 2147483647},
                               {"3221225477", -1073741819},
                               {"4294967295", -1}});
  }
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(run_probe({"exit", code}).exit_code, expected);
  }
}

TEST(RunChildTest, StandardInputEndsAtOnce) {
  // No input is given, so the probe must meet the end at once; with the parent's own input
  // inherited it could wait for ever.
  const auto run = run_probe({"stdin"});
  EXPECT_EQ(run.out, "read 0 bytes");
}

TEST(RunChildTest, BothStreamsCarryFourMegabytesAtOnce) {
  // Far more than a pipe usually holds, on both streams: reading one to its end before the other
  // would leave the child blocked on the full one, and neither side would finish.
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  const auto run = run_probe({"flood", std::to_string(kSize)});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(kSize, 'o'));
  EXPECT_EQ(run.err, std::string(kSize, 'e'));
}

TEST(RunChildTest, AnOutputPastItsLimitStopsTheChildWithWhatCameUpToIt) {
  constexpr std::uint64_t kLimit = (std::uint64_t{1} << 20U) + 3;
  for (const bool contained : {false, true}) {
    SCOPED_TRACE(contained ? "contained" : "alone");
    // Exactly the limit: all of it.
    ChildSpec exact{child_probe_path(), {"flood", std::to_string(kLimit)}, {}};
    exact.contained = contained;
    exact.output_limit = kLimit;
    const auto whole = run_to_end(exact);
    EXPECT_EQ(whole.out.size(), kLimit);
    EXPECT_EQ(whole.err.size(), kLimit);

    // Without end: stopped once one output passes the limit. The deadline only bounds the test
    // should the limit fail.
    ChildSpec endless{child_probe_path(), {"flood", "1000000000000000"}, {}};
    endless.contained = contained;
    endless.output_limit = kLimit;
    const auto run =
        run_child(endless, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    ASSERT_FALSE(run);
    const ChildError& error = run.error();
    EXPECT_EQ(error.kind, ChildFailure::TooMuchOutput) << detailed(error.error);
    // The stream named is one that reached the limit (the other may have reached it too, before
    // the child was stopped).
    const std::string named = describe(error.error);
    const std::string_view which =
        error.out.size() == kLimit && named.find("output") != std::string::npos ? "output"
                                                                                : "error";
    EXPECT_EQ(named, "its standard " + std::string(which) + " passed the limit of 1048579 bytes");
    EXPECT_EQ(which == "output" ? error.out.size() : error.err.size(), kLimit);
    EXPECT_LE(error.out.size(), kLimit);
    EXPECT_LE(error.err.size(), kLimit);
    EXPECT_EQ(error.out, std::string(error.out.size(), 'o'));
    EXPECT_EQ(error.err, std::string(error.err.size(), 'e'));
  }
}

TEST(RunChildTest, EnvironmentOverridesSitOnTopOfTheParents) {
  const auto path = env_text("PATH");
  ASSERT_TRUE(path.has_value());
  // The later of the two GZ_PROBE_TWICE values wins. An empty value still counts as set and prints
  // `GZ_PROBE_EMPTY=`, unlike the name that was never set, and PATH comes through from the parent.
  const auto run = run_probe(
      {"env", "GZ_PROBE_ONE", "GZ_PROBE_TWICE", "GZ_PROBE_EMPTY", "PATH", "GZ_PROBE_NEVER_SET"},
      {{"GZ_PROBE_TWICE", "first"},
       {"GZ_PROBE_ONE", "1 with space"},
       {"GZ_PROBE_EMPTY", ""},
       {"GZ_PROBE_TWICE", "grüße"}});
  EXPECT_EQ(run.out,
            "GZ_PROBE_ONE=1 with space\n"
            "GZ_PROBE_TWICE=grüße\n"
            "GZ_PROBE_EMPTY=\n"
            "PATH=" +
                *path +
                "\n"
                "GZ_PROBE_NEVER_SET unset\n");
}

TEST(RunChildTest, OverrideReplacesAnInheritedVariable) {
  const auto run = run_probe({"env", "PATH"}, {{"PATH", "replaced"}});
  EXPECT_EQ(run.out, "PATH=replaced\n");
}

TEST(RunChildTest, StreamsOnPipesAreNoTerminals) {
  EXPECT_EQ(run_probe({"terminal"}).out, "stdout no, stderr no");
}

TEST(RunChildTest, UnknownBareNameIsProgramNotFound) {
  // A PATH of one folder that this user reads and that holds no such program: a folder of the
  // caller's PATH that cannot be read would make the search's answer "Permission denied".
  const selftest::ScopedEnv path("PATH", path_text(current_executable_path().parent_path()));
  const auto run = run_child({"golden-no-such-program", {}, {}});
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, ChildFailure::NotStarted);
  EXPECT_EQ(run.error().error.description, "program not found");
  EXPECT_EQ(describe(run.error().error), "program not found");
}

TEST(RunChildTest, MissingPathFailsToStart) {
  auto missing = current_executable_path().parent_path() / "no-such-folder" / "no-such-program";
  missing += executable_suffix();
  const auto run = run_child({path_text(missing), {}, {}});
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, ChildFailure::NotStarted);
  // A missing path yields an error code, where the bare name above is checked by its description.
  EXPECT_TRUE(run.error().error.code);
}

TEST(RunChildTest, InputBytesArriveAndThenTheEnd) {
  ChildSpec spec{child_probe_path(), {"stdin"}, {}};
  spec.input = "it's here\n";
  const auto run = run_to_end(spec);
  EXPECT_EQ(run.exit_code, 0);
  // Nine characters and the newline make 10 bytes; the probe can only report the total once its
  // input has ended.
  EXPECT_EQ(run.out, "read 10 bytes");
}

// A pipe holds a few kilobytes to a few megabytes, whatever size was asked for: an input far
// larger must not hold the run past its deadline when the child reads none of it.
TEST(RunChildTest, InputThatTheChildNeverReadsEndsAtTheDeadline) {
  ChildSpec spec{child_probe_path(), {"ignore-input"}, {}};
  const std::string input(std::size_t{64} << 20U, 'i');
  spec.input = input;
  const auto started = std::chrono::steady_clock::now();
  const auto run = run_child(spec, started + std::chrono::seconds(1));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, ChildFailure::TimedOut);
  // What the child wrote before the deadline is kept in the error.
  EXPECT_EQ(run.error().out, "started");
  // The deadline, the stop and the reading after it, with room for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST(RunChildTest, BareNameIsFoundInTheExecutablesOwnFolder) {
  if (!is_windows()) GTEST_SKIP() << "POSIX searches PATH only";
  // The name has neither folder nor .exe, so the search has to supply both.
  const auto run = run_to_end({"golden_child_probe", {"args", "found"}, {}});
  EXPECT_EQ(run.out, std::string("found") + '\0');
}

// Needs a real bash found by the program search: Git Bash, MSYS2 or WSL on Windows. Wine has none.
TEST(RealShellTest, BashFromTheSearchRunsAPipeline) {
  if (selftest::running_under_wine()) GTEST_SKIP() << "needs a real bash; wine has none";
  std::string probe = child_probe_path();
  std::replace(probe.begin(), probe.end(), '\\', '/');
  const auto run = run_to_end({"bash", {"-c", "echo 'it'\\''s here' | '" + probe + "' stdin"}, {}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "read 10 bytes");
}

}  // namespace
}  // namespace gz::platform
