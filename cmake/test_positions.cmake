# Reads the golden suite's source and writes the line and column of every test's name, so that the
# table of tests names the true positions without anyone typing them in.
#   cmake -DSOURCE=<tests/golden_zib.cpp> -DRELATIVE=<path shown in reports> -DOUTPUT=<header> -P
file(STRINGS "${SOURCE}" lines)
set(entries "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^void (golden_[a-z_]+)\\(\\) {$")
    set(name "${CMAKE_MATCH_1}")
    string(FIND "${line}" "${name}" offset)
    math(EXPR column "${offset} + 1")
    string(APPEND entries "    {\"${name}\", ${number}, ${column}},\n")
  endif()
endforeach()
set(content "// Generated from ${RELATIVE} by cmake/test_positions.cmake; do not edit.
#pragma once

#include <cstdint>
#include <string_view>

namespace gz::golden {

struct TestPosition {
  std::string_view name;
  std::uint32_t line;
  std::uint32_t column;
};

inline constexpr std::string_view kTestSourceFile = \"${RELATIVE}\";

inline constexpr TestPosition kTestPositions[] = {
${entries}};

// A name without a position stops the build.
consteval TestPosition test_position(std::string_view name) {
  for (const TestPosition& position : kTestPositions) {
    if (position.name == name) return position;
  }
  throw \"test function not found in the suite's source\";
}

}  // namespace gz::golden
")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
