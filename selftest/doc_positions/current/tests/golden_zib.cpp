// Runs setup in an isolated home, checking the exit code before the READY marker.
void golden_setup() {
  const IsolatedHome home = make_isolated_home();
  const CapturedRun run = zib_command(home).arg("setup").run_or_fail("failed; [to] run");
  check_exit_code("setup", run);
  if (!run.stderr_contains("READY:testid")) {
    fail("setup stderr should contain 'READY:testid'");
  }
}
