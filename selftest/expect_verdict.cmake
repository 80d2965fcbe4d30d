# Runs a check script of the source tree (CHECK: one of cmake/*.cmake that reads a tree named by
# ROOT, writes one line per finding to standard error and fails when there is any) over one small
# tree (CASE: a folder holding the tree and the file expected_stderr) and compares: the findings
# exactly as expected_stderr lists them, and a failure exactly when it lists any.
# Usage: cmake -DCHECK=<check script> -DCASE=<folder> -P expect_verdict.cmake
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${CASE}" -P "${CHECK}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(READ "${CASE}/expected_stderr" expected)
# CMake's own verdict follows the check's lines; its wording and wrapping are CMake's.
string(FIND "${err}" "CMake Error" verdict_at)
if(verdict_at EQUAL -1)
  set(listed "${err}")
else()
  string(SUBSTRING "${err}" 0 ${verdict_at} listed)
endif()
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "findings of ${CHECK} differ\n--- expected:\n${expected}--- got:\n${err}")
endif()
if(expected STREQUAL "" AND NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status} for a tree with nothing to find:\n${err}")
endif()
if(NOT expected STREQUAL "" AND status EQUAL 0)
  message(FATAL_ERROR "exit status 0 for a tree with findings")
endif()
