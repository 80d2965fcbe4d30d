# Runs PROGRAM and fails unless it ends with EXPECTED_STATUS; its output is shown either way.
#   cmake -DPROGRAM=<path> -DEXPECTED_STATUS=<n> -P expect_status.cmake
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status STREQUAL "${EXPECTED_STATUS}")
  message(FATAL_ERROR "${PROGRAM} ended with ${status}, expected ${EXPECTED_STATUS}")
endif()
