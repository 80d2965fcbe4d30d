// FakeSuiteTest: a test of the golden suite built against fake_zib, in a scratch folder of its own
// that serves as the temporary folder, with the fake's settings cleared before and after.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/system.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "selftest/bash_stand_in_folder.hpp"
#include "selftest/source_root.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/suite_variables.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"
#include "tests/suite_settings.hpp"

namespace gz::selftest {

/// How one golden test ended.
struct CaseResult {
  bool passed = true;
  std::string message;
  std::string file;
  std::uint32_t line = 0;
  /// What the failure handler wrote to standard error.
  std::string report;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Runs `function` as the runner would, keeping its failure report off the test's own output.
template <class Function>
CaseResult run_capturing(Function function) {
  CaseResult result;
  testing::internal::CaptureStderr();
  try {
    function();
  } catch (const TestFailure& failure) {
    result.passed = false;
    result.message = failure.message();
    result.file = failure.where().file_name();
    result.line = failure.where().line();
  }
  result.report = testing::internal::GetCapturedStderr();
  return result;
}

/// The golden test named `name` from the table.
inline const TestEntry& golden_entry_named(std::string_view name) {
  for (const TestEntry& entry : golden::golden_tests()) {
    if (entry.name == name) return entry;
  }
  throw std::invalid_argument("no golden test " + std::string(name));
}

inline CaseResult run_golden(std::string_view name) {
  const TestEntry& entry = golden_entry_named(name);
  return run_capturing([&entry] { entry.function(entry.context); });
}

/// A number that no other process running these tests uses in its names.
inline std::string process_tag() {
  static const std::string tag = std::to_string(platform::os_random_u64().value_or(0) >> 16U);
  return tag;
}

/// The fake tool's golden files, and beside them the settings under which each case passes.
inline std::filesystem::path fake_golden_folder() {
  return std::filesystem::path(kSourceRoot) / "selftest/support/fake_golden";
}

/// The settings of fake_zib, one NAME=value pair each, in the order written.
using FakeToolSettings = std::vector<std::pair<std::string, std::string>>;

/// The settings of fake_zib under which a golden case passes: `<golden name>.settings` beside the
/// fake golden files, one NAME=value a line (the value as fake_zib reads it, escapes and all).
/// Empty when the case has none.
inline FakeToolSettings passing_settings(std::string_view golden_name) {
  const std::string text =
      read_bytes(fake_golden_folder() / (std::string(golden_name) + ".settings"));
  FakeToolSettings settings;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    at = end + 1;
  }
  return settings;
}

/// Makes the golden folder (golden::golden_dir()) a fresh copy of the fake tool's golden files: a
/// test before may have blessed them.
inline void fresh_fake_golden_files() {
  std::error_code ignored;
  std::filesystem::remove_all(golden::golden_dir(), ignored);
  std::filesystem::remove(golden::golden_dir(), ignored);
  std::filesystem::create_directories(golden::golden_dir());
  for (const auto& entry : std::filesystem::directory_iterator(fake_golden_folder())) {
    if (entry.path().extension() == ".settings") continue;  // the fake tool's, not golden files
    std::filesystem::copy_file(entry.path(), golden::golden_dir() / entry.path().filename());
  }
}

class FakeSuiteTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    scratch_ = std::filesystem::temp_directory_path() /
               ("golden_selftest." + process_tag() + "." + std::to_string(++counter));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(temp());
    // Nothing of the caller's environment may steer the fake or the suite, nor a golden_zib that
    // the test starts.
    for (const auto& name : environment_names()) {
      if (name.starts_with("FAKE_ZIB_") || is_suite_variable(name)) set(name, std::nullopt);
    }
    set_temp_folder(temp().string());
    if constexpr (kWindows) {
      // The delivery cases run "bash -c": a Windows machine may have none, so the stand-in built
      // beside golden_zib is found on PATH, which a test may replace to hide it again.
      const auto path = platform::env_text("PATH");
      set("PATH", std::string(kBashStandInFolder) + (path ? ";" + *path : std::string()));
    }
  }

  void TearDown() override {
    EXPECT_EQ(homes_left(), 0) << "a home folder outlived its test";
    while (!guards_.empty()) guards_.pop_back();  // newest first, so the oldest value wins
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  /// Sets (or with none, removes) an environment variable until the test ends.
  void set(const std::string& name, const std::optional<std::string>& value) {
    guards_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

  /// Points the system's temporary folder at `folder` until the test ends: TMPDIR on POSIX, TMP
  /// and TEMP (which the system reads in that order) on Windows.
  void set_temp_folder(const std::string& folder) {
    if constexpr (kWindows) {
      set("TMP", folder);
      set("TEMP", folder);
    } else {
      set("TMPDIR", folder);
    }
  }

  /// A folder of this test's own, removed after it.
  const std::filesystem::path& scratch() const { return scratch_; }
  /// The temporary folder that homes are made in during this test.
  std::filesystem::path temp() const { return scratch_ / "tmp"; }

  /// The number of home folders in the temporary folder.
  int homes_left() const {
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(temp(), ignored)) {
      if (entry.path().filename().string().starts_with(".tmp")) ++count;
    }
    return count;
  }

 private:
  std::filesystem::path scratch_;
  std::vector<std::unique_ptr<ScopedEnv>> guards_;
};

// The lines of the fake's echo that begin with `prefix`, without it.
inline std::vector<std::string> echoed(std::string_view out, std::string_view prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string_view line = out.substr(at, end - at);
    if (line.starts_with(prefix)) lines.emplace_back(line.substr(prefix.size()));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace gz::selftest
