// Tests of reading a folder of case files into the table: names, merging, and what stops the
// program before anything is listed or run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "selftest/support/fake_suite.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_zib.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden::case_files {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of case files under its scratch folder. The folder is not there until
// add first makes it, which the test of a missing folder depends on.
class CaseTableTest : public selftest::FakeSuiteTest {
 protected:
  fs::path folder() const { return scratch() / "cases"; }
  // Adding a name again replaces the file's text, which the last fixture test uses to change a
  // case between two readings.
  void add(const std::string& file_name, std::string_view text) {
    fs::create_directories(folder());
    selftest::write_bytes(folder() / file_name, text);
  }
  // What loading the folder beside the nine gives: the error, or empty.
  std::string error() {
    // The built-in tests are passed in so that clashes of names show, and false means that a
    // missing folder is an error.
    const auto table = load_cases_from(folder(), golden_tests(), false);
    if (table) return std::string();
    std::string lines;
    // The errors come as one string per mistake; joined with line feeds, with none after the last,
    // a test can compare them all at once.
    for (const std::string& line : table.error()) lines += (lines.empty() ? "" : "\n") + line;
    return lines;
  }
};

// The smallest case with an outcome to check; it also passes when run against the fake suite.
constexpr std::string_view kGood = "  $ zib list\n  exit 0\n";

TEST_F(CaseTableTest, CasesJoinTheNineInByteOrderOfNames) {
  add("a_first.case", kGood);
  add("golden_x.case", kGood);  // golden_golden_x
  add("list_emptz.case", "  %ignore not yet\n  $ zib list\n  exit 0\n");
  add("notes.txt", "not a case");
  add(".case", kGood);
  fs::create_directories(folder() / "sub");
  // Three of the files become tests. notes.txt, a .case with no name before the dot and an empty
  // subfolder are passed over without an error.
  const auto table = load_cases_from(folder(), golden_tests(), false);
  ASSERT_TRUE(table.has_value()) << table.error().front();
  std::vector<std::string_view> names;
  for (const TestEntry& entry : *table) names.push_back(entry.name);
  // The prefix golden_ is put before the file's name even if the name starts with it. Files and
  // built-in tests are sorted together: golden_list_emptz comes right after golden_list_empty
  // because z follows y, which makes it entry 6, counted from 0.
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "golden_a_first", "golden_cleanup_session_empty", "golden_deliver",
                       "golden_deliver_no_target", "golden_golden_x", "golden_list_empty",
                       "golden_list_emptz", "golden_session_resume_empty", "golden_setup",
                       "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}));
  const TestEntry& ignored = (*table)[6];
  EXPECT_TRUE(ignored.ignored);
  EXPECT_EQ(ignored.ignore_message, "not yet");
  EXPECT_EQ(ignored.origin, TestOrigin::Integration);
  EXPECT_EQ(ignored.source_file, case_source_name(folder() / "list_emptz.case"));
  EXPECT_EQ(ignored.start_line, 1U);
  EXPECT_EQ(ignored.start_column, 1U);
  EXPECT_EQ(ignored.end_line, 1U);
  EXPECT_EQ(ignored.end_column, 1U + ignored.name.size());
  EXPECT_FALSE((*table)[0].ignored);
}

TEST_F(CaseTableTest, WhatStopsTheProgramNamesTheFileAndLine) {
  // Each mistake is removed before the next is added, because error() reports the whole folder and
  // is compared in full.
  add("setup.case", kGood);
  EXPECT_EQ(error(), case_source_name(folder() / "setup.case") +
                         ":1: the test golden_setup exists already: rename the file");
  fs::remove(folder() / "setup.case");
  add("Setup.case", kGood);
  EXPECT_EQ(error(), case_source_name(folder() / "Setup.case") +
                         ":1: a case's name is lower-case letters, digits and _ (NAME.case)");
  fs::remove(folder() / "Setup.case");
  add("typo.case", "\n  $ zib list\n  exit zero\n");
  EXPECT_EQ(error(), case_source_name(folder() / "typo.case") +
                         ":3: exit takes a signed decimal number or \"any\", not 'zero'");
  fs::remove(folder() / "typo.case");
  // A NUL would cut the word short, so that the tool got "setup ok" while the report showed more.
  add("zero_byte.case", std::string_view("  $ zib setup ok\0!!\n  exit 0\n", 29));
  // The length 29 is given by hand because the view would otherwise end at the NUL, its 17th byte,
  // and the case would hold neither the !! nor the exit line.
  EXPECT_EQ(error(), case_source_name(folder() / "zero_byte.case") +
                         ":1: a control byte (\\x00) in the line: a step's words cannot hold one");
  fs::remove(folder() / "zero_byte.case");
  fs::create_directories(folder() / "folder.case");
  // A folder named like a case file is not skipped but fails as unreadable. The reason after the
  // colon is left out of the comparison.
  EXPECT_TRUE(
      error().starts_with(case_source_name(folder() / "folder.case") + ":1: cannot be read: "))
      << error();
}

// One start names every mistake of every file, a file that would never be read included, and
// counts what is past the first hundred.
TEST_F(CaseTableTest, EveryErrorOfEveryFileStopsTheProgramAtOnce) {
  add("a.CASE", kGood);
  add("c.case.txt", kGood);
  add(".c.case.swp", "an editor's own");
  add("one.case", "  $ zib list\n  exit one\n  stdout has:\n");
  add("two.case", "\t$ zib list\n");
  add("setup.case", kGood);
  fs::create_directories(folder() / "sub");
  selftest::write_bytes(folder() / "sub" / "x.case", kGood);
  // x is a made-up name: with its one letter cut off, what remains is the folder as messages write
  // it, with the slash at its end.
  const std::string at = case_source_name(folder() / "x");
  const std::string prefix = at.substr(0, at.size() - 1);
  // Names that will not be read come first, then the errors within files in order of file name and
  // line. The clash of setup.case stands among the latter, between one.case and two.case. two.case
  // has two errors, since its only command line was refused and no step is left. The editor's
  // file, whose name starts with a dot, is not mentioned.
  EXPECT_EQ(error(),
            prefix +
                "a.CASE:1: not read: a case file's name ends with \".case\" in lower-case "
                "letters\n" +
                prefix +
                "c.case.txt:1: not read: a case file's name ends with \".case\", with "
                "nothing after it\n" +
                prefix +
                "sub/x.case:1: not read: case files lie in the folder of the case files "
                "itself, not in a folder inside it\n" +
                prefix + "one.case:2: exit takes a signed decimal number or \"any\", not 'one'\n" +
                prefix +
                "one.case:3: an empty \"stdout has:\": it checks nothing; write what it "
                "takes below it, indented four spaces\n" +
                prefix + "setup.case:1: the test golden_setup exists already: rename the file\n" +
                prefix + "two.case:1: a tab: indent with spaces\n" + prefix +
                "two.case:1: the case has no step (a line \"  $ zib ARGS\")");
  fs::remove_all(folder());
  // Starting from 1000 gives all the numbers four digits, so byte order is also number order and
  // bad1000 comes first.
  for (int i = 0; i < 105; ++i) add("bad" + std::to_string(1000 + i) + ".case", "  exit 0\n");
  const auto table = load_cases_from(folder(), golden_tests(), false);
  ASSERT_FALSE(table.has_value());
  // Each file: its line before a step, and no step.
  ASSERT_EQ(table.error().size(), kMostCaseErrors + 1);
  EXPECT_EQ(table.error().front(),
            prefix + "bad1000.case:1: \"exit 0\" before the first step (\"  $ zib ARGS\")");
  // 105 files with two errors each make 210; 100 are listed, which leaves 110.
  EXPECT_EQ(table.error().back(), "and 110 more errors in the case files");
}

// A case for one system is ignored on the other, saying so.
TEST_F(CaseTableTest, ACaseForAnotherSystemIsIgnoredSayingSo) {
  // The names are swapped by the system the test is built for, so "here" always runs and "there"
  // never does, on either one.
  add("here.case", std::string("  %only ") + (selftest::kWindows ? "windows" : "linux") + "\n" +
                       std::string(kGood));
  add("there.case", std::string("  %only ") + (selftest::kWindows ? "linux" : "windows") + "\n" +
                        std::string(kGood));
  // No built-in tests are passed, so the table holds just these two, in order of name.
  const auto table = load_cases_from(folder(), {}, false);
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->size(), 2U);
  EXPECT_FALSE((*table)[0].ignored);
  EXPECT_TRUE((*table)[1].ignored);
  EXPECT_EQ((*table)[1].ignore_message,
            std::string("runs on ") + (selftest::kWindows ? "linux" : "windows") + " only (%only)");
}

// A case file that blessing could not rewrite (a link) stops a blessing run before any test; a
// run that does not bless reads it through the link.
TEST_F(CaseTableTest, BlessingRefusesALinkedCaseFileBeforeAnyTest) {
  if constexpr (selftest::kWindows) {
    // Skipping returns from the test, so no link is tried on Windows.
    GTEST_SKIP() << "Windows makes links only with a privilege";
  }
  add("real.txt", kGood);
  fs::create_symlink(folder() / "real.txt", folder() / "linked.case");
  // The link leads to a good case, so reading through it gives no error, and the refusal below can
  // come only from blessing.
  EXPECT_EQ(error(), "");
  set(kBlessVariable, "1");
  EXPECT_EQ(error(),
            "GOLDEN_BLESS=1 cannot bless " + case_source_name(folder() / "linked.case") +
                ": at path \"" + (folder() / "linked.case").string() +
                "\": it is a symbolic link, not a regular file (os error 22, kind invalid input)");
  fs::remove(folder() / "linked.case");
  add("plain.case", kGood);
  // The variable is still set here: blessing itself is no error when the case is a regular file.
  EXPECT_EQ(error(), "");
}

TEST_F(CaseTableTest, OnlyTheDefaultFolderMayBeMissing) {
  // Nothing was added, so the folder does not exist.
  EXPECT_TRUE(error().starts_with("cannot read the case files in ")) << error();
  const auto table = load_cases_from(folder(), golden_tests(), true);
  ASSERT_TRUE(table.has_value());
  // With true, a missing folder counts as one with no cases, and the built-in tests are left as
  // the whole table.
  EXPECT_EQ(table->size(), golden_tests().size());
  set(kCasesVariable, "");
  // A variable that is set but empty is an error and does not fall back to the default folder.
  EXPECT_EQ(load_golden_tests(golden_tests()).error().front(),
            "GOLDEN_CASES must name a folder of case files");
}

// Each case file's entry carries the case it was read with, and its function runs that case; a
// second reading of the same files makes entries of their own and leaves the first's as they were.
TEST_F(CaseTableTest, EachCaseFilesEntryRunsTheCaseItWasReadWith) {
  // The tool exits with 0 here, as kGood expects, so expecting 7 makes a case that reads well and
  // fails when run.
  const std::string_view fails = "  $ zib list\n  exit 7\n";
  add("a_passes.case", kGood);
  add("b_fails.case", fails);
  const auto first = load_cases_from(folder(), golden_tests(), false);
  ASSERT_TRUE(first.has_value()) << first.error().front();
  // Rewritten between the two readings: if the first table's entry shared its case with the second
  // or read the file again, it would now pass.
  add("b_fails.case", kGood);
  const auto second = load_cases_from(folder(), {}, false);
  ASSERT_TRUE(second.has_value()) << second.error().front();
  // Returns a copy of the entry; its context still leads to the case it was loaded with.
  const auto named = [](const std::vector<TestEntry>& table, std::string_view name) {
    return *std::find_if(table.begin(), table.end(),
                         [name](const TestEntry& entry) { return entry.name == name; });
  };
  const auto run = [](const TestEntry& entry) {
    // The function gets its case through the context alone, so calling it with another entry's
    // context would run that entry's case.
    return selftest::run_capturing([&entry] { entry.function(entry.context); });
  };
  // Built-in tests have no case file behind them, and case_of says so with null.
  for (const TestEntry& nine : golden_tests()) EXPECT_EQ(case_of(nine), nullptr) << nine.name;
  const TestEntry first_a = named(*first, "golden_a_passes");
  const TestEntry first_b = named(*first, "golden_b_fails");
  const TestEntry second_b = named(*second, "golden_b_fails");
  for (const TestEntry& entry : {first_a, first_b, second_b}) {
    SCOPED_TRACE(entry.name);
    const LoadedCase* loaded = case_of(entry);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->test_name, entry.name);
    EXPECT_EQ(loaded->source_file, entry.source_file);
  }
  EXPECT_EQ(case_of(first_a)->text, kGood);
  EXPECT_EQ(case_of(first_b)->text, fails);
  EXPECT_EQ(case_of(second_b)->text, kGood);
  // The second run, for the message, happens only if the first one failed, since the streamed part
  // is evaluated on failure alone.
  EXPECT_TRUE(run(first_a).passed) << run(first_a).message;
  // Kept in a variable because both the result and the message are checked.
  const selftest::CaseResult failed = run(first_b);
  EXPECT_FALSE(failed.passed);
  EXPECT_TRUE(failed.message.starts_with("case " + std::string(first_b.source_file) + ": step 1"))
      << failed.message;
  EXPECT_TRUE(run(second_b).passed) << run(second_b).message;
  // Checked last so that it covers the failed run too: a failing case must clear away its home as
  // a passing one does.
  EXPECT_EQ(homes_left(), 0);
}

TEST(CaseSourceName, IsRelativeToTheSuiteRootWhenUnderIt) {
  // Under the root the name is relative and has forward slashes, so messages read the same
  // wherever the suite lies.
  EXPECT_EQ(case_source_name(suite_root() / "tests/golden/zib/cases/a.case"),
            "tests/golden/zib/cases/a.case");
  // A sibling of the root, so a relative name would need "..": the full path is used instead,
  // normalized and with forward slashes.
  const fs::path outside = suite_root().parent_path() / "elsewhere" / "a.case";
  EXPECT_EQ(case_source_name(outside), slash_text(outside.lexically_normal()));
}

}  // namespace
}  // namespace gz::golden::case_files
