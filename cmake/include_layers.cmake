# Holds the include lines to the layers: a file includes headers of its own layer and of the layers
# below it, never of one above, nor of a folder outside the layers. The runner's vocabulary holds
# only types and pure text: none of its files includes a header of platform/.
# Usage: cmake -DROOT=<source tree> -P include_layers.cmake
# Writes one line per offending include to standard error and fails when there is any.

# The layers, bottom to top. Every folder of runner/ is a layer of its own; tests/ is the top.
include("${CMAKE_CURRENT_LIST_DIR}/runner_layers.cmake")
set(layers common platform)
foreach(folder IN LISTS golden_runner_layers)
  list(APPEND layers "runner/${folder}")
endforeach()
list(APPEND layers tests)
# Outside the product: they may include any layer (their files are not read), no layer includes
# them.
set(outside selftest bench fuzz zib)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the source tree")
endif()

# The layer or outside folder that `path` (relative to the tree) lies in, else empty.
function(folder_of path result)
  string(REGEX MATCH "^runner/[^/]+/" runner_folder "${path}")
  if(runner_folder)
    string(REGEX REPLACE "/$" "" folder "${runner_folder}")
  elseif(path MATCHES "^runner/")
    # A file in runner/ itself belongs to no layer.
    set(folder "runner")
  else()
    string(REGEX REPLACE "/.*" "" folder "${path}")
  endif()
  set(${result} "${folder}" PARENT_SCOPE)
endfunction()

set(problems "")

# Every folder of runner/ must be in the order, so that a new one is placed on purpose.
file(GLOB runner_entries RELATIVE "${ROOT}" "${ROOT}/runner/*")
foreach(entry IN LISTS runner_entries)
  if(IS_DIRECTORY "${ROOT}/${entry}")
    list(FIND layers "${entry}" index)
    if(index EQUAL -1)
      list(APPEND problems "${entry} is a folder of the runner in no layer")
    endif()
  elseif(entry MATCHES "\\.(cpp|hpp|h)$")
    list(APPEND problems "${entry} lies in runner/ itself, in no layer")
  endif()
endforeach()

foreach(layer IN LISTS layers)
  list(FIND layers "${layer}" own_index)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.hpp"
       "${ROOT}/${layer}/*.h")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS include_lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND problems "${source} includes ${header}: a path that climbs out of its folder")
        continue()
      endif()
      folder_of("${header}" folder)
      list(FIND layers "${folder}" index)
      list(FIND outside "${folder}" outside_index)
      if(index GREATER own_index)
        list(APPEND problems "${source} includes ${header}, of ${folder}, above ${layer}")
      elseif(NOT outside_index EQUAL -1)
        list(APPEND problems "${source} includes ${header}, of ${folder}, outside the layers")
      elseif(index EQUAL -1 AND folder MATCHES "^runner(/|$)")
        list(APPEND problems "${source} includes ${header}, of a runner folder in no layer")
      elseif(layer STREQUAL "runner/vocabulary" AND folder STREQUAL "platform")
        list(APPEND problems
             "${source} includes ${header}, of platform, into the vocabulary of types and pure text")
      endif()
      # Anything else is a header of the build folder (generated) or of the system.
    endforeach()
  endforeach()
endforeach()

if(problems)
  foreach(problem IN LISTS problems)
    message(NOTICE "${problem}")
  endforeach()
  list(LENGTH problems count)
  string(REPLACE ";" " < " order "${layers}")
  message(FATAL_ERROR "the layer order (bottom to top: ${order}) is broken: ${count} line(s) above")
endif()
