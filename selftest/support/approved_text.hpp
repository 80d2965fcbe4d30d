// Long texts that the tests compare live in selftest/approved/, where a reviewer reads a change
// as a diff of a file. A test compares what the code prints with its file as a whole text; with
// SELFTEST_APPROVE=1 in the environment, a text that differs rewrites its file instead (the
// build target `approve` runs the tests that way), and the change is read in `git diff`.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <source_location>
#include <string>
#include <string_view>

#include "common/line_diff.hpp"
#include "selftest/source_root.hpp"

namespace gz::selftest {

/// The path of the approved file `name`, inside the project's source.
inline std::filesystem::path approved_path(std::string_view name) {
  return std::filesystem::path(kSourceRoot) / "selftest" / "approved" / std::string(name);
}

/// The bytes of the approved file `name`; a file that cannot be read fails the calling test and
/// gives the empty text.
inline std::string approved_text(std::string_view name) {
  std::ifstream in(approved_path(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read the approved file " << approved_path(name).string();
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Compares `actual` with the approved file `name` as whole texts. A difference fails the test
/// with a line diff that names the file, or rewrites the file under SELFTEST_APPROVE=1.
inline void expect_approved(std::string_view name, std::string_view actual,
                            std::source_location where = std::source_location::current()) {
  const std::string approved = approved_text(name);
  if (approved == actual) return;
  const char* approve = std::getenv("SELFTEST_APPROVE");
  if (approve != nullptr && std::string_view(approve) == "1") {
    std::ofstream out(approved_path(name), std::ios::binary | std::ios::trunc);
    out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
    if (!out.flush()) ADD_FAILURE() << "cannot write " << approved_path(name).string();
    return;
  }
  const std::string file = "selftest/approved/" + std::string(name);
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "the text differs from the approved file " << file
      << " (build the target `approve` to take the new text, then read git diff):\n"
      << unified_diff(approved, actual, file, "actual");
}

}  // namespace gz::selftest
