# Holds every copy of the suite's variables to their one list, GOLDEN_SUITE_VARIABLES of
# ROOT/cmake/suite_variables.cmake (which the CTest entries use to clear them): the variable table
# of ROOT/docs/development.md, the variables that the hostile shell of ROOT/.ci/run exports, the
# ones that the report checks of ROOT/selftest/consumers/check_reports.sh clear, and the names that
# the product's sources (runner/, tests/, platform/, common/) read. Each finding is
# one line on standard error; any of them fails the script.
# Usage: cmake -DROOT=<project folder> -P variable_lists.cmake
cmake_policy(VERSION 3.25)
include("${ROOT}/cmake/suite_variables.cmake")
set(listed ${GOLDEN_SUITE_VARIABLES})
set(findings 0)
function(finding text)
  message("${text}")
  math(EXPR count "${findings} + 1")
  set(findings ${count} PARENT_SCOPE)
endfunction()

# Into `out`, the text of ROOT/`file` from its first `start` up to the first `stop` after it (or to
# its end). A file without `start` gives an empty text and the finding "FILE: no MISSING".
function(piece_of file start stop missing out)
  file(READ "${ROOT}/${file}" text)
  string(FIND "${text}" "${start}" start_at)
  if(start_at EQUAL -1)
    finding("${file}: no ${missing}")
    set(findings ${findings} PARENT_SCOPE)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" ${start_at} -1 text)
  string(FIND "${text}" "${stop}" stop_at)
  string(SUBSTRING "${text}" 0 ${stop_at} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names in the first column of the variable table of the developer's guide: the rows that
# follow its header line `| Variable | Effect |`.
file(STRINGS "${ROOT}/docs/development.md" guide_lines)
set(documented "")
set(in_table FALSE)
foreach(line IN LISTS guide_lines)
  if(line MATCHES "^\\| Variable \\|")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^\\|")
    string(REGEX MATCH "^\\|[^|]*\\|" first_cell "${line}")
    string(REGEX MATCHALL "`[A-Z][A-Z0-9_]*`" names "${first_cell}")
    foreach(name IN LISTS names)
      string(REPLACE "`" "" name "${name}")
      list(APPEND documented "${name}")
    endforeach()
  elseif(in_table)
    set(in_table FALSE)
  endif()
endforeach()

# The names that the hostile shell exports: the NAME= words of hostile_environment up to its first
# run of ctest.
piece_of(.ci/run "hostile_environment() {" "ctest " "function hostile_environment" shell_text)
string(REGEX MATCHALL "[ \n]([A-Z][A-Z0-9_]*)=" words "${shell_text}")
set(exported "")
foreach(word IN LISTS words)
  string(REGEX REPLACE "^[ \n]|=$" "" word "${word}")
  list(APPEND exported "${word}")
endforeach()

# The names other than GOLDEN_* that the report checks clear (their GOLDEN_* go by the prefix):
# the alternatives of the case pattern that starts with GOLDEN_*, which runs to its closing
# parenthesis, over continued lines too.
piece_of(selftest/consumers/check_reports.sh "GOLDEN_* |" ")"
         "case pattern that starts with GOLDEN_*" pattern)
string(REGEX MATCHALL "[A-Z][A-Z0-9_]*" cleared "${pattern}")
list(REMOVE_ITEM cleared GOLDEN_)

# The names that the product's sources hold as string literals.
file(GLOB_RECURSE sources "${ROOT}/runner/*.?pp" "${ROOT}/tests/*.?pp" "${ROOT}/platform/*.?pp"
     "${ROOT}/common/*.?pp")
list(SORT sources)
set(source_text "")
set(read_names "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(APPEND source_text "${text}")
  # Every GOLDEN_ name that a source holds, however the code reads it.
  string(REGEX MATCHALL "\"GOLDEN_[A-Z0-9_]*\"" names "${text}")
  foreach(name IN LISTS names)
    string(REPLACE "\"" "" name "${name}")
    if(NOT name STREQUAL "GOLDEN_" AND NOT name IN_LIST read_names)
      list(APPEND read_names "${name}")
      file(RELATIVE_PATH where "${ROOT}" "${source}")
      set(where_${name} "${where}")
    endif()
  endforeach()
endforeach()

foreach(name IN LISTS listed)
  if(NOT name IN_LIST documented)
    finding("${name}: listed, but not in the variable table of docs/development.md")
  endif()
  if(NOT name IN_LIST exported)
    finding("${name}: listed, but not exported by the hostile shell of .ci/run")
  endif()
  string(FIND "${source_text}" "\"${name}\"" read_at)
  if(read_at EQUAL -1)
    finding("${name}: listed, but no source reads it")
  endif()
endforeach()
foreach(name IN LISTS listed)
  if(NOT name MATCHES "^GOLDEN_" AND NOT name IN_LIST cleared)
    finding("${name}: listed, but not cleared by selftest/consumers/check_reports.sh")
  endif()
endforeach()
# Each name of the copy `names` that the list lacks, found where `place` says.
macro(unlisted names place)
  foreach(name IN LISTS ${names})
    if(NOT name IN_LIST listed)
      finding("${name}: ${place}, but not in the list")
    endif()
  endforeach()
endmacro()
unlisted(cleared "cleared by selftest/consumers/check_reports.sh")
foreach(name IN LISTS read_names)
  if(NOT name IN_LIST listed)
    finding("${name}: read in ${where_${name}}, but not in the list of cmake/suite_variables.cmake")
  endif()
endforeach()
unlisted(documented "in the variable table of docs/development.md")
unlisted(exported "exported by the hostile shell of .ci/run")

if(findings GREATER 0)
  message(FATAL_ERROR "${findings} copies of the suite's variables differ from their list")
endif()
