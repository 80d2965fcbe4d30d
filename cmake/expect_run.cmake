# Runs PROGRAM with the ;-list ARGS and checks its exit status (EXPECTED_STATUS) and, when given,
# that its standard output matches STDOUT_REGEX and its standard error STDERR_REGEX.
# EMULATOR, when given, runs the program (a cross build's, e.g. under wine).
# Usage: cmake -DPROGRAM=... -DARGS=... -DEXPECTED_STATUS=... [-DSTDOUT_REGEX=...]
#              [-DSTDERR_REGEX=...] [-DEMULATOR=...] -P expect_run.cmake
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
# Said apart, so that CI can tell a program that never started (under wine) from a failure.
if(NOT "${status}" STREQUAL "${EXPECTED_STATUS}" AND out STREQUAL "" AND err STREQUAL "")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}, and no output at all")
endif()
if(NOT "${status}" STREQUAL "${EXPECTED_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\n"
                      "stdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  message(FATAL_ERROR "stdout does not match ${STDOUT_REGEX}:\n${out}")
endif()
if(DEFINED STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  message(FATAL_ERROR "stderr does not match ${STDERR_REGEX}:\n${err}")
endif()
