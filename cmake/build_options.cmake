# One interface target carries the language level, the warning set and the sanitizers.
add_library(golden_build_options INTERFACE)
target_compile_features(golden_build_options INTERFACE cxx_std_20)
set_target_properties(golden_build_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(golden_build_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wmissing-declarations
  # Source positions in failure reports read as paths relative to the suite root.
  "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
# Warnings stop the build only where the project's own presets ask for it: another compiler or
# build type may warn about things ours does not, and that must not break a user's build.
if(GOLDEN_WERROR)
  target_compile_options(golden_build_options INTERFACE -Werror)
endif()
target_include_directories(golden_build_options INTERFACE "${CMAKE_SOURCE_DIR}")
if(GOLDEN_SANITIZE)
  target_compile_options(golden_build_options INTERFACE
    "-fsanitize=${GOLDEN_SANITIZE}" -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(golden_build_options INTERFACE "-fsanitize=${GOLDEN_SANITIZE}")
endif()
if(GOLDEN_FUZZ)
  # Coverage feedback for libFuzzer in every library; only the fuzz targets link its main.
  target_compile_options(golden_build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
find_package(Threads REQUIRED)
target_link_libraries(golden_build_options INTERFACE Threads::Threads)
