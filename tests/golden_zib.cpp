// The golden suite of the zib tool: its cases and their table.
#include "tests/golden_zib.hpp"

#include <filesystem>

#include "runner/execution/failure.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_positions.hpp"
#include "tests/run_transcript.hpp"

namespace gz::golden {
namespace {

// ---- The cases. Each name's line and column are read from this file by the build. ----

void golden_setup() {
  // The home is declared before the run so that it outlives it: its destructor first stops the
  // process groups the tool left running, then removes the folder or keeps it as the settings ask.
  const IsolatedHome home = make_isolated_home();
  // A failed start or a timeout fails the case here, but a nonzero exit code comes back as an
  // ordinary result, so the golden comparison has to follow.
  const CapturedRun run =
      zib_command(home).arg("setup").arg("testid").run_or_fail("failed to run zib.sh setup testid");
  check_exit_code("setup", run);
  // The search covers the whole standard error, while the text quoted in the message is cut after
  // its first 64 KiB.
  if (!run.stderr_contains("READY:testid")) {
    fail("setup stderr should contain 'READY:testid', got: " + run.stderr_text());
  }
  std::error_code ignored;
  // With an error code the query does not throw: a path that cannot be examined gives false and
  // ends in the failure below.
  if (!std::filesystem::exists(home.path() / ".qmr/zibery/testid/ready", ignored)) {
    fail(R"(assertion failed: home.path().join(".qmr/zibery/testid/ready").exists())");
  }
}

void golden_list_empty() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run = zib_command(home).arg("list").run_or_fail("failed to run zib.sh list");
  check_exit_code("list_empty", run);
  // Compared byte for byte, line ends included. When blessing is on, the golden file is rewritten
  // from this run before it is read back.
  check_stdout("list_empty", run);
  if (!run.stderr_contains("No zibs.")) {
    fail("list_empty stderr should contain 'No zibs.', got: " + run.stderr_text());
  }
}

void golden_unknown_cmd() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run =
      zib_command(home).arg("foobar").run_or_fail("failed to run zib.sh foobar");
  check_exit_code("unknown_cmd", run);
  if (!run.stderr_contains("foobar")) {
    fail("unknown_cmd stderr should mention 'foobar', got: " + run.stderr_text());
  }
  if (!run.stderr_contains("Usage:")) {
    fail("unknown_cmd stderr should contain 'Usage:', got: " + run.stderr_text());
  }
}

void golden_stop_nonexistent() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run = zib_command(home)
                              .arg("stop")
                              .arg("nosuchid")
                              .run_or_fail("failed to run zib.sh stop nosuchid");
  check_exit_code("stop_nonexistent", run);
  if (!run.stderr_contains("STOPPED:nosuchid")) {
    fail("stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: " + run.stderr_text());
  }
}

void golden_cleanup_session_empty() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run =
      zib_command(home).arg("cleanup-session").run_or_fail("failed to run zib.sh cleanup-session");
  check_exit_code("cleanup_session_empty", run);
}

void golden_session_resume_empty() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run =
      zib_command(home).arg("session-resume").run_or_fail("failed to run zib.sh session-resume");
  check_exit_code("session_resume_empty", run);
}

void golden_stop_all() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run =
      zib_command(home).arg("stop").arg("--all").run_or_fail("failed to run zib.sh stop --all");
  check_exit_code("stop_all", run);
}

void golden_deliver() {
  const IsolatedHome home = make_isolated_home();
  // Setup and delivery must share one home, since QMR_HOME is derived from it. Whatever the setup
  // leaves running is handed to the home and not stopped when the command returns, so it can still
  // be there for the delivery.
  zib_command(home).arg("setup").arg("recvr").run_or_fail("setup recvr failed");
  // Runs bash -c with echo 'hello world' piped into the tool's "deliver recvr senderid". The tool
  // is last in the pipeline, so bash's exit code is the tool's.
  const CapturedRun run =
      delivery_shell(home, "hello world", "recvr", "senderid").run_or_fail("deliver failed");
  check_exit_code("deliver", run);
  if (!run.stderr_contains("SENT:recvr")) {
    fail("deliver stderr should contain 'SENT:recvr', got: " + run.stderr_text());
  }
  (void)zib_command(home).arg("stop").arg("recvr").run();
}

void golden_deliver_no_target() {
  const IsolatedHome home = make_isolated_home();
  // No setup ran in this fresh home, so the receiver is unknown to it.
  const CapturedRun run =
      delivery_shell(home, "msg", "nosuchid", "fromid").run_or_fail("deliver_no_target failed");
  check_exit_code("deliver_no_target", run);
  if (!run.stderr_contains("NO_PERCH:nosuchid")) {
    fail("deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: " + run.stderr_text());
  }
}

// ---- The table. ----

// Each case runs with a transcript of its tool runs, and a check for what its tools left running.
template <void (*Case)()>
consteval TestEntry golden_entry(std::string_view name) {
  const TestPosition position = test_position(name);
  TestEntry entry;
  entry.name = name;
  entry.source_file = kTestSourceFile;
  entry.start_line = position.line;
  entry.start_column = position.column;
  entry.end_line = position.line;
  // One past the name's last character: golden_setup has 12 characters, so a start column of 6
  // gives 18.
  entry.end_column = position.column + static_cast<std::uint32_t>(name.size());
  entry.origin = TestOrigin::Integration;
  // The leak check is the outer wrapper, so the case's local home is already destroyed, and its
  // kept groups stopped, when control returns to it.
  entry.function = with_leak_check<with_transcript<Case>>;
  return entry;
}

// Kept sorted by name, as the header promises, so a new case goes in its sorted place. The string
// must match the function's name, because the position is looked up by it.
constexpr TestEntry kGoldenTests[] = {
    golden_entry<golden_cleanup_session_empty>("golden_cleanup_session_empty"),
    golden_entry<golden_deliver>("golden_deliver"),
    golden_entry<golden_deliver_no_target>("golden_deliver_no_target"),
    golden_entry<golden_list_empty>("golden_list_empty"),
    golden_entry<golden_session_resume_empty>("golden_session_resume_empty"),
    golden_entry<golden_setup>("golden_setup"),
    golden_entry<golden_stop_all>("golden_stop_all"),
    golden_entry<golden_stop_nonexistent>("golden_stop_nonexistent"),
    golden_entry<golden_unknown_cmd>("golden_unknown_cmd"),
};

}  // namespace

// The span stays valid for the whole program, as the table has static storage.
std::span<const TestEntry> golden_tests() {
  return kGoldenTests;
}

}  // namespace gz::golden
