# Runs the document position check over one small tree (CASE: a folder holding README.md, docs/,
# tests/golden_zib.cpp and the file expected_stderr) and compares: the stale positions exactly as
# expected_stderr lists them, and a failure exactly when it lists any.
# Usage: cmake -DCHECK=<cmake/doc_positions.cmake> -DCASE=<folder> -P expect_positions.cmake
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
  message(FATAL_ERROR "stale positions differ\n--- expected:\n${expected}--- got:\n${err}")
endif()
if(expected STREQUAL "" AND NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status} for documents whose positions hold:\n${err}")
endif()
if(NOT expected STREQUAL "" AND status EQUAL 0)
  message(FATAL_ERROR "exit status 0 for documents with stale positions")
endif()
