# Chooses the operating-system half of the platform layer and the native form of the suite root.
if(WIN32)
  set(GOLDEN_PLATFORM win32)
else()
  set(GOLDEN_PLATFORM posix)
endif()

# The suite root as the target system spells it. A cross build may override it (a Windows build
# run under wine sees the source tree through a drive letter).
if(NOT DEFINED GOLDEN_SUITE_ROOT_NATIVE)
  set(GOLDEN_SUITE_ROOT_NATIVE "${GOLDEN_SUITE_ROOT_DIR}")
endif()

# Generates a header that holds `root` as the suite root, for a target that includes `dir` first.
function(golden_suite_root_header dir root)
  set(GOLDEN_SUITE_ROOT_VALUE "${root}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/suite_root.hpp.in" "${dir}/suite_root.hpp" @ONLY)
endfunction()
