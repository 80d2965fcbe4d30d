// Tests of the Windows program search: its order of folders and its ".exe" rule.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/program_search.hpp"

namespace gz::platform {
namespace {

// Drives find_program over a fixed list of folders, with a callback in place of the file system,
// so the outcome does not depend on what the machine has installed. The callback answers from a
// set of existing paths, or records each path and denies it, which lets a test check both the file
// chosen and the order of the lookups. The remaining tests check the helpers for bare names,
// extensions, PATH splitting and joining directly.
const ProgramSearchFolders kFolders = {
    R"(C:\suite\build)",
    R"(C:\Windows\system32)",
    R"(C:\Windows)",
    {R"(C:\Program Files\Git\bin)", R"(C:\tools\)"},
};

struct SearchCase {
  std::string name;
  // The paths the callback reports as present, compared by exact text: a doubled backslash or a
  // missing extension makes the lookup miss.
  std::set<std::string> existing;
  std::optional<std::string> found;
};

TEST(ProgramSearchTest, FindsTheFirstExistingFileInOrder) {
  const std::vector<SearchCase> cases = {
      {"bash",
       {R"(C:\suite\build\bash.exe)", R"(C:\Windows\system32\bash.exe)"},
       R"(C:\suite\build\bash.exe)"},
      // The system folder comes before PATH: a WSL bash there wins over a Git Bash on PATH.
      {"bash",
       {R"(C:\Windows\system32\bash.exe)", R"(C:\Program Files\Git\bin\bash.exe)"},
       R"(C:\Windows\system32\bash.exe)"},
      {"bash",
       {R"(C:\Windows\bash.exe)", R"(C:\Program Files\Git\bin\bash.exe)"},
       R"(C:\Windows\bash.exe)"},
      {"bash", {R"(C:\Program Files\Git\bin\bash.exe)"}, R"(C:\Program Files\Git\bin\bash.exe)"},
      {"bash", {R"(C:\tools\bash.exe)"}, R"(C:\tools\bash.exe)"},
      {"bash", {R"(C:\suite\build\bash)"}, std::nullopt},
      {"script.cmd",
       {R"(C:\tools\script.cmd)", R"(C:\tools\script.cmd.exe)"},
       R"(C:\tools\script.cmd)"},
      {"zib.exe", {R"(C:\tools\zib.exe)"}, R"(C:\tools\zib.exe)"},
      {"missing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " among " + std::to_string(c.existing.size()) + " files");
    std::vector<std::string> asked;
    const auto found = find_program(c.name, kFolders, [&](const std::string& path) {
      asked.push_back(path);
      return c.existing.contains(path);
    });
    EXPECT_EQ(found, c.found);
  }
}

TEST(ProgramSearchTest, AsksForEveryFolderInOrderWhenNothingExists) {
  std::vector<std::string> asked;
  const auto found = find_program("bash", kFolders, [&](const std::string& path) {
    asked.push_back(path);
    return false;
  });
  EXPECT_EQ(found, std::nullopt);
  const std::vector<std::string> expected = {
      R"(C:\suite\build\bash.exe)", R"(C:\Windows\system32\bash.exe)", R"(C:\Windows\bash.exe)",
      R"(C:\Program Files\Git\bin\bash.exe)", R"(C:\tools\bash.exe)"};
  EXPECT_EQ(asked, expected);
}

TEST(ProgramSearchTest, BareNamesAndExtensions) {
  EXPECT_TRUE(is_bare_program_name("bash"));
  EXPECT_TRUE(is_bare_program_name("bash.exe"));
  EXPECT_FALSE(is_bare_program_name(R"(C:\x\bash.exe)"));
  EXPECT_FALSE(is_bare_program_name("Z:/work/target/debug/zib.exe"));
  EXPECT_FALSE(is_bare_program_name(R"(.\bash)"));
  // On Windows this is relative to the current folder of drive C, so the colon alone makes it a
  // path.
  EXPECT_FALSE(is_bare_program_name("C:bash"));

  EXPECT_EQ(with_executable_extension("bash"), "bash.exe");
  EXPECT_EQ(with_executable_extension("bash.exe"), "bash.exe");
  EXPECT_EQ(with_executable_extension("run.cmd"), "run.cmd");
}

TEST(ProgramSearchTest, SplitsPathValues) {
  const std::vector<std::string> expected = {R"(C:\a)", R"(C:\with space;semi)", R"(D:\b\)"};
  EXPECT_EQ(split_path_variable(R"(C:\a;;"C:\with space;semi";D:\b\;)"), expected);
  EXPECT_EQ(split_path_variable(""), std::vector<std::string>{});
  EXPECT_EQ(join_folder(R"(C:\a)", "x.exe"), R"(C:\a\x.exe)");
  EXPECT_EQ(join_folder(R"(C:\)", "x.exe"), R"(C:\x.exe)");
}

}  // namespace
}  // namespace gz::platform
