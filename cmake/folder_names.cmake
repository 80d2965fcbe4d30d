# Stops the configure when the source or the build folder's path holds a character that the build
# cannot hand on as it is: into C++ string literals (the suite root, the test programs' paths),
# CMake lists and Ninja's build lines. Every other character (a space, a single quote, `$(...)`, a
# backtick) is passed quoted, as one argument, and is never run.
#   golden_check_folder_name(<what> <path>)
function(golden_check_folder_name what path)
  # One character at a time: a list would take the backslash and the semicolon for its own.
  foreach(name IN ITEMS "a double quote" "a backslash" "a semicolon" "a line feed"
                        "a carriage return" "a tab")
    if(name STREQUAL "a double quote")
      set(character "\"")
    elseif(name STREQUAL "a backslash")
      set(character "\\")
    elseif(name STREQUAL "a semicolon")
      string(ASCII 59 character)
    elseif(name STREQUAL "a line feed")
      set(character "\n")
    elseif(name STREQUAL "a carriage return")
      set(character "\r")
    else()
      set(character "\t")
    endif()
    string(FIND "${path}" "${character}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "The ${what} folder's path holds ${name}, which this build cannot pass "
                          "on safely; move the ${what} folder to a path without it:\n  ${path}")
    endif()
  endforeach()
endfunction()
