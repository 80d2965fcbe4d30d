# Chooses the operating-system half of the platform layer and the native form of the suite root.
# The systems built and tested are Windows and Linux; another would need a file of its own for
# each `_linux` one (the thread's name and id, randomness, the running executable, the sweep of
# leftover descendants), so it is refused here rather than half built.
if(WIN32)
  set(GOLDEN_PLATFORM win32)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(GOLDEN_PLATFORM posix)
else()
  message(FATAL_ERROR "golden_zib builds for Linux and Windows, not for ${CMAKE_SYSTEM_NAME}")
endif()

# `path`, a path of the build machine, as the target system spells it: a Windows build run under
# wine sees the build machine's root through a drive (GOLDEN_HOST_ROOT_DRIVE, set by its toolchain).
function(golden_native_path out path)
  if(DEFINED GOLDEN_HOST_ROOT_DRIVE)
    string(REPLACE "/" "\\" backslashed "${path}")
    set(${out} "${GOLDEN_HOST_ROOT_DRIVE}${backslashed}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# The suite root as the target system spells it; a build may give another.
if(NOT DEFINED GOLDEN_SUITE_ROOT_NATIVE)
  golden_native_path(GOLDEN_SUITE_ROOT_NATIVE "${GOLDEN_SUITE_ROOT_DIR}")
endif()

# Generates a header that holds `root` as the suite root, for a target that includes `dir` first.
function(golden_suite_root_header dir root)
  set(GOLDEN_SUITE_ROOT_VALUE "${root}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/suite_root.hpp.in" "${dir}/suite_root.hpp" @ONLY)
endfunction()

# On Windows, narrow text (main's argv, getenv, narrow file names) is in the process's code page;
# a manifest makes that UTF-8, as the rest of the program assumes.
if(WIN32)
  enable_language(RC)
  set(GOLDEN_UTF8_MANIFEST "${CMAKE_SOURCE_DIR}/cmake/utf8.manifest")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/utf8_manifest.rc.in"
                 "${CMAKE_BINARY_DIR}/generated/utf8_manifest.rc" @ONLY)
endif()

# Gives the executable `target` the UTF-8 manifest on Windows; nothing elsewhere.
function(golden_utf8_executable target)
  if(WIN32)
    target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/generated/utf8_manifest.rc")
  endif()
endfunction()
