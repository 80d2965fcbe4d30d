# Builds and runs the golden suite from a copy of the project in a folder whose name holds a space,
# a single quote, `$(...)` and backticks, and configures copies in folders whose names hold what
# the build refuses. Nothing of the names may ever run: the commands in them would make files.
#   cmake -DSOURCE=<project> -DWORK=<scratch folder> -DCXX=<compiler> -P hostile_folder.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(parts CMakeLists.txt cmake common platform runner tests zib)

function(copy_project folder)
  file(MAKE_DIRECTORY "${folder}")
  foreach(part IN LISTS parts)
    file(COPY "${SOURCE}/${part}" DESTINATION "${folder}")
  endforeach()
endfunction()

function(configure folder out_status out_text)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -G Ninja -S "${folder}" -B "${folder}/build"
            -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_COMPILER=${CXX}" -DGOLDEN_BUILD_SELFTEST=OFF
            -DGOLDEN_BUILD_BENCH=OFF
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

# Built and run as any other folder.
set(hostile "${WORK}/a b'c$(touch ran_dollar)d`touch ran_backtick`e")
copy_project("${hostile}")
configure("${hostile}" status text)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${hostile} failed:\n${text}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${hostile}/build" -j 8
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building in ${hostile} failed:\n${out}${err}")
endif()
execute_process(COMMAND "${hostile}/build/golden_zib" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# The nine and the maintainer's case files, however many there are.
file(GLOB case_files "${hostile}/tests/golden/zib/cases/*.case")
list(LENGTH case_files case_count)
math(EXPR test_count "9 + ${case_count}")
if(NOT status EQUAL 0 OR NOT out MATCHES "\ntest result: ok\\. ${test_count} passed;")
  message(FATAL_ERROR "golden_zib in ${hostile} ended with ${status}:\n${out}${err}")
endif()

# Refused at configure, naming the character, before anything runs in them.
# (CMake's own file commands take a backslash for a separator: no such folder is made here.)
foreach(name IN ITEMS "a double quote" "a line feed")
  if(name STREQUAL "a double quote")
    set(character "\"")
  else()
    set(character "\n")
  endif()
  set(refused "${WORK}/x${character}$(touch ran_dollar)`touch ran_backtick`")
  copy_project("${refused}")
  configure("${refused}" status text)
  string(REPLACE "\n" " " flat "${text}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  if(status EQUAL 0 OR NOT flat MATCHES "The source folder's path holds ${name}, which this build")
    message(FATAL_ERROR "configuring a folder with ${name} gave ${status}:\n${text}")
  endif()
endforeach()

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${WORK}/*")
foreach(entry IN LISTS entries)
  get_filename_component(entry_name "${entry}" NAME)
  if(entry_name STREQUAL "ran_dollar" OR entry_name STREQUAL "ran_backtick")
    message(FATAL_ERROR "text from a folder's name ran: ${entry}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
