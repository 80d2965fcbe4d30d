# The environment variables that steer golden_zib and its runner. A test that runs golden_zib runs
# it without them, unless it sets them itself: a maintainer's shell may export any of them.
set(GOLDEN_SUITE_VARIABLES
    GOLDEN_TEST_NOCAPTURE GOLDEN_TEST_THREADS GOLDEN_TEST_UNSTABLE GOLDEN_TEST_SHUFFLE
    GOLDEN_TEST_SHUFFLE_SEED GOLDEN_TEST_TIME_UNIT GOLDEN_TEST_TIME_INTEGRATION
    GOLDEN_TEST_TIME_DOCEXAMPLE GOLDEN_TEST_BACKTRACE GOLDEN_TEST_JUNIT_PATH GOLDEN_ZIB_TIMEOUT
    GOLDEN_KEEP_HOME GOLDEN_BLESS GOLDEN_TRANSCRIPT GOLDEN_ZIB GOLDEN_CASES GOLDEN_ACTUAL_DIR
    GOLDEN_TEST_NO_TESTS GOLDEN_ZIB_MAX_OUTPUT GOLDEN_TEST_RETRIES GOLDEN_TEST_FLAKY
    GOLDEN_TEST_SLOWEST GOLDEN_TEST_PARTITION GOLDEN_LEAKS
    NO_COLOR ZIB_BINARY TERM TERMINFO TERMINFO_DIRS MSYSCON
    # An outside runner's test protocol: its shard, its XML file, its filter, its early-end marker.
    TEST_TOTAL_SHARDS TEST_SHARD_INDEX TEST_SHARD_STATUS_FILE XML_OUTPUT_FILE TESTBRIDGE_TEST_ONLY
    TEST_PREMATURE_EXIT_FILE)

# Sets `out` to the ENVIRONMENT_MODIFICATION entries that remove every suite variable but those
# named after it.
function(golden_suite_variables_removed out)
  set(entries "")
  foreach(name IN LISTS GOLDEN_SUITE_VARIABLES)
    # list(FIND), not IN_LIST: script mode (cmake -P) runs with the old policies.
    list(FIND ARGN "${name}" kept)
    if(kept EQUAL -1)
      list(APPEND entries "${name}=unset:")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Runs each test named without the suite variables but those after KEEP.
function(golden_tests_without_suite_variables)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "KEEP")
  golden_suite_variables_removed(entries ${arg_KEEP})
  set_tests_properties(${arg_UNPARSED_ARGUMENTS} PROPERTIES ENVIRONMENT_MODIFICATION "${entries}")
endfunction()
