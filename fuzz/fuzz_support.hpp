// Shared pieces of the fuzz targets: turning the input into arguments, and checks that stop the
// run with the failed property named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

/// Each target's entry: checks one input; any failure ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace gz::fuzz {

/// The input as text.
inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

/// The input as a command line: arguments separated by NUL bytes.
inline std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  if (text.empty()) return arguments;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\0', start);
    arguments.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return arguments;
}

/// Ends the run with a report when `holds` is false; a crash is what the fuzzer looks for.
inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
  if (holds) return;
  std::cerr << "fuzz check failed: " << property;
  if (!detail.empty()) std::cerr << ": " << detail;
  std::cerr << std::endl;
  std::abort();
}

}  // namespace gz::fuzz
