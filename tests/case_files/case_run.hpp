// Running a case file: its steps in order in one home, each compared with what it expects; the
// first step with a mismatch ends the case with a report of every mismatch of that step.
#pragma once

namespace gz::golden::case_files {

struct LoadedCase;

/// Runs `loaded_case` as its test: passes by returning, fails with a TestFailure whose report
/// names the case file's line and column of the first mismatching expectation. With
/// GOLDEN_BLESS=1 the file is rewritten to expect what the tool did; with GOLDEN_ACTUAL_DIR, a
/// failed case writes that file there instead.
void run_case(const LoadedCase& loaded_case);

/// The test function of every case file, whose entry's context is its `LoadedCase`: runs that
/// case with a leak check after it.
void run_case_test(const void* loaded_case);

}  // namespace gz::golden::case_files
