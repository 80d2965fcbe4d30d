# Asks a built golden_zib for its tests and writes a CTest file that runs each one by itself.
#   cmake -DPROGRAM=<golden_zib> [-DEMULATOR=<runner of a cross build>] -DOUTPUT=<file> -P
# Each test NAME becomes the CTest test NAME, running "golden_zib --exact NAME" with the
# environment of whoever runs CTest (GOLDEN_ZIB, ZIB_BINARY and the other settings reach it as
# they reach golden_zib), and failing when the name selects no test. A cross build whose program
# cannot be run here lists no tests (with a warning) rather than failing the build.
include("${CMAKE_CURRENT_LIST_DIR}/suite_variables.cmake")
# The listing itself must not depend on the settings of whoever builds.
foreach(variable IN LISTS GOLDEN_SUITE_VARIABLES)
  unset(ENV{${variable}})
endforeach()
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" --list --format terse
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(content "# Generated from `golden_zib --list --format terse` by cmake/golden_test_list.cmake.\n")
if(NOT "${status}" STREQUAL "0")
  if(EMULATOR)
    message(WARNING "golden_zib could not list its tests (${status}); ctest runs them only "
                    "as the whole suite:\n${err}")
  else()
    message(FATAL_ERROR "golden_zib --list --format terse ended with ${status}:\n${out}${err}")
  endif()
  set(out "")
endif()
string(REPLACE "\r" "" out "${out}")
string(REGEX MATCHALL "[^\n]+" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+): test$")
    set(name "${CMAKE_MATCH_1}")
    set(command "")
    foreach(word IN LISTS EMULATOR)
      string(APPEND command "[==[${word}]==] ")
    endforeach()
    string(APPEND content
           "add_test([==[${name}]==] ${command}[==[${PROGRAM}]==] --exact [==[${name}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES LABELS golden\n"
           "                     ENVIRONMENT_MODIFICATION [==[GOLDEN_TEST_NO_TESTS=set:fail]==])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
