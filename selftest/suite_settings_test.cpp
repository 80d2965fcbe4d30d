// Tests of the maintainers' settings (time limit, kept homes, blessing) and of blessing a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file.hpp"
#include "platform/system_error.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_bless.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::write_bytes;
using std::chrono::nanoseconds;

// Checks how the suite's environment variables become settings, and how blessing writes new
// content into a golden file. The settings tests set variables through the fixture, then call the
// readers, which give a value or a failure, and settings_error, which gives the first failure's
// message or nothing. The blessing tests build a folder under the fixture's scratch directory,
// call bless_file, and compare three things: the bytes on disk, the names in the folder, and the
// changes recorded for it. That record belongs to the process, so changes_under narrows it to the
// test's own folder.
class SuiteSettingsTest : public selftest::FakeSuiteTest {};

// The system's number for errors of `kind`, as an error message gives it.
std::string number_of(std::errc kind) {
  // Takes the number from the platform layer instead of writing it out, because the same kind of
  // error has different numbers on different systems and the expected messages quote it.
  return std::to_string(platform::error_of_kind(kind, "").code.value());
}

TEST(TimeoutText, PositiveDecimalSecondsAreTaken) {
  // Digits past the ninth decimal are cut, not rounded: 1.123456789999 gives 1'123'456'789 ns,
  // where rounding would give 1'123'456'790. The last entry is the greatest value taken.
  const std::pair<std::string_view, nanoseconds> cases[] = {
      {"30", std::chrono::seconds(30)},
      {"0.2", std::chrono::milliseconds(200)},
      {".5", std::chrono::milliseconds(500)},
      {"1.", std::chrono::seconds(1)},
      {"007", std::chrono::seconds(7)},
      {"1.123456789999", nanoseconds(1'123'456'789)},  // beyond nanoseconds: dropped
      {"0.0000000001", nanoseconds(1)},                // positive, so at least a nanosecond
      {"1000000000", std::chrono::seconds(1'000'000'000)},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_timeout(text), expected);
  }
}

TEST(TimeoutText, EverythingElseIsRefused) {
  // Zero is refused in each spelling, as are signs, exponents, surrounding spaces and a comma.
  // 1000000001 is one above the limit, and the 23-digit number would not fit in 64 bits, so the
  // length of the input must not lead to an overflow.
  for (const std::string_view text :
       {"",    "0",   "0.0", "00.000",   "-1",  "+1",         "-0.5",
        "nan", "NaN", "inf", "infinity", "1e3", " 1",         "1 ",
        "abc", "5s",  ".",   "1.2.3",    "1,5", "1000000001", "99999999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_timeout(text), std::nullopt);
  }
}

TEST_F(SuiteSettingsTest, UnsetVariablesMeanNoLimitNoKeepingNoBlessing) {
  // The result has two layers: the outer one says whether the variable was acceptable, the inner
  // one whether there is a limit. The outer layer is asserted first, since reading the value of a
  // failed result is not allowed.
  ASSERT_TRUE(zib_timeout());
  EXPECT_EQ(*zib_timeout(), std::nullopt);
  ASSERT_TRUE(keep_home());
  EXPECT_EQ(*keep_home(), KeepHome::Never);
  ASSERT_TRUE(blessing());
  EXPECT_FALSE(*blessing());
  ASSERT_TRUE(transcript());
  EXPECT_FALSE(*transcript());
  EXPECT_EQ(settings_error(), std::nullopt);
}

TEST_F(SuiteSettingsTest, GoodValuesAreTaken) {
  set(kTimeoutVariable, "0.25");
  set(kKeepHomeVariable, "failed");
  set(kBlessVariable, "1");
  set(kTranscriptVariable, "1");
  // The first star opens the result, the second the optional limit: 0.25 seconds is 250 ms.
  EXPECT_EQ(**zib_timeout(), std::chrono::milliseconds(250));
  EXPECT_EQ(*keep_home(), KeepHome::Failed);
  EXPECT_TRUE(*blessing());
  EXPECT_TRUE(*transcript());
  set(kKeepHomeVariable, "always");
  EXPECT_EQ(*keep_home(), KeepHome::Always);
  EXPECT_EQ(settings_error(), std::nullopt);
}

TEST_F(SuiteSettingsTest, BadValuesGiveAMessageNamingTheVariable) {
  // The variable to set, the bad value, and the whole message settings_error must give for it.
  struct Case {
    const char* variable;
    std::string value;
    std::string message;
  };
  const std::string timeout_wanted =
      "`, should be a positive number of seconds such as 30 or 0.5 (at most 1000000000).";
  const std::string keep_wanted = "`, should be `failed` or `always`.";
  const std::string bless_wanted =
      "`, should be `1` to write what the tool does into the golden files (or unset).";
  std::vector<Case> cases;
  // The empty string is among the bad values of each variable: set but empty is an error here, not
  // the same as unset.
  for (const std::string value : {"0", "-1", "nan", "inf", "", "abc", "1e3"}) {
    cases.push_back({kTimeoutVariable, value, "GOLDEN_ZIB_TIMEOUT is `" + value + timeout_wanted});
  }
  for (const std::string value : {"Failed", "ALWAYS", "never", "", "1", " failed"}) {
    cases.push_back({kKeepHomeVariable, value, "GOLDEN_KEEP_HOME is `" + value + keep_wanted});
  }
  // The match is exact, with no trimming and no reading as a number, so " 1", "1 " and "01" are
  // refused although they resemble the accepted 1.
  for (const std::string value : {"0", "yes", "true", "", " 1", "1 ", "01"}) {
    cases.push_back({kBlessVariable, value, "GOLDEN_BLESS is `" + value + bless_wanted});
  }
  const std::string transcript_wanted =
      "`, should be `1` to show every tool run of a failed test (or unset).";
  for (const std::string value : {"0", "yes", "true", "", " 1", "on"}) {
    cases.push_back(
        {kTranscriptVariable, value, "GOLDEN_TRANSCRIPT is `" + value + transcript_wanted});
  }
  const std::string leaks_wanted =
      "`, should be `fail` to fail a test whose tools leave processes running, or `note` (or "
      "unset).";
  for (const std::string value : {"FAIL", "yes", "1", "", " fail", "fail "}) {
    cases.push_back({kLeaksVariable, value, "GOLDEN_LEAKS is `" + value + leaks_wanted});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The bad value is scoped to one pass of the loop. settings_error reports a single message, so
    // a value left over from an earlier case could hide the one under test.
    const selftest::ScopedEnv bad(c.variable, c.value);
    EXPECT_EQ(settings_error(), c.message);
  }
}

TEST_F(SuiteSettingsTest, LeaksFailOnlyWithFail) {
  ASSERT_TRUE(leaks_fail());
  // Unset and `note` give the same answer; `fail` alone turns it to true.
  EXPECT_FALSE(*leaks_fail());
  set(kLeaksVariable, "note");
  EXPECT_FALSE(*leaks_fail());
  set(kLeaksVariable, "fail");
  EXPECT_TRUE(*leaks_fail());
}

TEST_F(SuiteSettingsTest, TheFirstBadSettingIsReported) {
  set(kKeepHomeVariable, "sometimes");
  set(kBlessVariable, "2");
  // Both variables are bad, yet only the message for the kept homes comes back: the checks have a
  // fixed order, in which that setting precedes blessing.
  EXPECT_EQ(settings_error(), "GOLDEN_KEEP_HOME is `sometimes`, should be `failed` or `always`.");
}

// The changes this process recorded for files under `folder`.
std::vector<BlessedFile> changes_under(const fs::path& folder) {
  std::vector<BlessedFile> found;
  const std::string prefix = platform::path_text(folder);
  for (BlessedFile& file : blessed_files()) {
    // A plain text prefix with no separator after it: a sibling folder whose name merely begins
    // with this one's would match too.
    if (file.path.starts_with(prefix)) found.push_back(std::move(file));
  }
  return found;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no specified order, so the names are sorted before they
  // are compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SuiteSettingsTest, BlessingWritesChangedFilesAndRecordsOldAndNew) {
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  const fs::path code = folder / "setup.exitcode";
  const fs::path out = folder / "list_empty.stdout";
  // The old number has a space and a CRLF around it, which the record must leave out: it shows 16.
  // The other file is recorded by size: 7 bytes for the first line with its CRLF and 6 for the
  // second make 13.
  write_bytes(code, " 16\r\n");
  write_bytes(out, "zib-a\r\nzib-b\n");

  ASSERT_TRUE(bless_file(code, "-1\n", GoldenForm::Number));
  ASSERT_TRUE(bless_file(out, "", GoldenForm::Bytes));
  ASSERT_TRUE(bless_file(folder / "new.exitcode", "3\n", GoldenForm::Number));
  EXPECT_EQ(read_bytes(code), "-1\n");
  EXPECT_EQ(read_bytes(out), "");
  EXPECT_EQ(read_bytes(folder / "new.exitcode"), "3\n");
  // Nothing is left beside the files.
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"list_empty.stdout", "new.exitcode", "setup.exitcode"}));

  const std::string p = platform::path_text(folder);
  // Ordered by path, not by call: setup.exitcode was blessed first but comes last.
  const std::vector<BlessedFile> expected = {
      {platform::path_text(out), "13 bytes", "0 bytes", ""},
      {platform::path_text(folder / "new.exitcode"), "(missing)", "3", ""},
      {platform::path_text(code), "16", "-1", ""},
  };
  EXPECT_EQ(changes_under(folder), expected);
  EXPECT_EQ(blessing_summary(expected), "golden files changed by blessing:\n  " + expected[0].path +
                                            ": 13 bytes -> 0 bytes\n  " + expected[1].path +
                                            ": (missing) -> 3\n  " + expected[2].path +
                                            ": 16 -> -1\n");
}

TEST_F(SuiteSettingsTest, BlessingLeavesAFileThatHoldsTheContentAlone) {
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  const fs::path code = folder / "stop_all.exitcode";
  write_bytes(code, "17\n");
  // A time long past: any write, or a new file in its place, would bear the present time, however
  // coarse the file system's clock.
  const auto long_ago = fs::last_write_time(code) - std::chrono::hours(24 * 400);
  fs::last_write_time(code, long_ago);
  ASSERT_TRUE(bless_file(code, "17\n", GoldenForm::Number));
  EXPECT_EQ(fs::last_write_time(code), long_ago);
  EXPECT_EQ(changes_under(folder), std::vector<BlessedFile>{});
  EXPECT_EQ(blessing_summary({}), "no golden file changed by blessing\n");
  // One byte apart is a change: the same number written differently is rewritten.
  ASSERT_TRUE(bless_file(code, "17", GoldenForm::Number));
  // Old and new look alike because a number is recorded without its line end, but the bytes
  // differ: "17\n" became "17".
  EXPECT_EQ(changes_under(folder),
            (std::vector<BlessedFile>{{platform::path_text(code), "17", "17", ""}}));
  EXPECT_EQ(read_bytes(code), "17");
}

TEST_F(SuiteSettingsTest, BlessingLeavesAFileThatChangedSinceItWasReadAsItIs) {
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  const fs::path code = folder / "setup.exitcode";
  struct Case {
    const char* name;
    // No value here means that the run found no file. That differs from leaving out bless_file's
    // last argument, as other tests do: those calls replace existing files without this check.
    std::optional<std::string> read;  // what the run read
    std::optional<std::string> now;   // what the file holds when it is blessed
  };
  const Case cases[] = {
      {"edited", "16\n", "16\nan edit\n"},
      {"made meanwhile", std::nullopt, "16\n"},
      {"removed meanwhile", "16\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left; removing a file that does not exist is no error.
    fs::remove(code);
    if (c.now) write_bytes(code, *c.now);
    const auto blessed = bless_file(code, "0\n", GoldenForm::Number, c.read);
    ASSERT_FALSE(blessed);
    EXPECT_EQ(detailed(blessed.error()),
              "at path \"" + platform::path_text(code) +
                  "\": it changed since the run read it, and is left as it is (os error " +
                  number_of(std::errc::device_or_resource_busy) + ", kind resource busy)");
    EXPECT_EQ(fs::exists(code), c.now.has_value());
    if (c.now) {
      EXPECT_EQ(read_bytes(code), *c.now);
    }
    EXPECT_EQ(names_in(folder).size(), c.now ? 1U : 0U);  // nothing left beside it
    EXPECT_EQ(changes_under(folder), std::vector<BlessedFile>{});
  }
  // The same content is no change, however it came there.
  write_bytes(code, "0\n");
  // The run read 16 and the file now holds 0, which would be refused as a change, but 0 is also
  // the content wanted, so the call succeeds.
  EXPECT_TRUE(bless_file(code, "0\n", GoldenForm::Number, std::string("16\n")));
}

TEST_F(SuiteSettingsTest, BlessingRefusesAReadOnlyFileAndLeavesIt) {
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  const fs::path code = folder / "setup.exitcode";
  write_bytes(code, "16\n");
  fs::permissions(code, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Read back from the file, since a system may keep other permission bits than those asked for.
  const fs::perms before = fs::status(code).permissions();
  // Also for a superuser, whom the system would let replace it.
  const auto blessed = bless_file(code, "0\n", GoldenForm::Number);
  // Made writable before the assertions: a failed ASSERT leaves the test at once, and the file
  // would stay read-only.
  fs::permissions(code, fs::perms::owner_all);
  ASSERT_FALSE(blessed);
  EXPECT_EQ(detailed(blessed.error()),
            "at path \"" + platform::path_text(code) + "\": it is read-only (os error " +
                number_of(std::errc::permission_denied) + ", kind permission denied)");
  EXPECT_EQ(read_bytes(code), "16\n");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"setup.exitcode"});
  EXPECT_EQ(changes_under(folder), std::vector<BlessedFile>{});
  // Read-only again, so that the next call succeeds only if equal content is noticed before the
  // read-only mark is held against the file.
  fs::permissions(code, before);
  // A file that already holds the content is not written, so nothing is refused.
  EXPECT_TRUE(bless_file(code, "16\n", GoldenForm::Number));
  fs::permissions(code, fs::perms::owner_all);
}

#ifndef _WIN32
TEST_F(SuiteSettingsTest, BlessingKeepsTheFilesOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a superuser gives a file another user's owner";
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  const fs::path code = folder / "setup.exitcode";
  write_bytes(code, "16\n");
  constexpr uid_t kOther = 65534;
  // The file now belongs to someone other than the user running the test. A new file put in its
  // place would belong to the superuser unless the owner and group were carried over.
  ASSERT_EQ(::chown(code.c_str(), kOther, kOther), 0);
  ASSERT_TRUE(bless_file(code, "0\n", GoldenForm::Number));
  struct stat status {};
  ASSERT_EQ(::stat(code.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kOther);
  EXPECT_EQ(status.st_gid, kOther);
  EXPECT_EQ(read_bytes(code), "0\n");
}
#endif

TEST_F(SuiteSettingsTest, BlessingIntoAFolderThatCannotHoldFilesGivesTheSystemsError) {
  // A file where the folder should be: no system lets that take a new file, whoever runs it.
  const fs::path not_a_folder = scratch() / "golden";
  write_bytes(not_a_folder, "a file");
  const auto blessed = bless_file(not_a_folder / "setup.exitcode", "0\n", GoldenForm::Number);
  ASSERT_FALSE(blessed);
  // Only the presence of a system error is checked, because its number and wording vary between
  // systems.
  EXPECT_NE(detailed(blessed.error()).find("os error"), std::string::npos);
  EXPECT_EQ(read_bytes(not_a_folder), "a file");
  // Just the plain file and the fixture's tmp folder: the failed attempt left no partial file
  // beside them.
  EXPECT_EQ(names_in(scratch()), (std::vector<std::string>{"golden", "tmp"}));
  EXPECT_EQ(changes_under(not_a_folder), std::vector<BlessedFile>{});
}

TEST_F(SuiteSettingsTest, BlessingIntoAReadOnlyFolderFailsAndLeavesItUntouched) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows folder's read-only mark does not keep files out of it";
  }
  const fs::path folder = scratch() / "golden";
  fs::create_directories(folder);
  write_bytes(folder / "setup.exitcode", "16\n");
  // Read and execute without write: the folder can still be listed and entered, but no file can be
  // created, renamed or removed in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Tries a real write instead of asking for the user's id, so any user whom the permissions do
  // not hold back is found.
  const bool writable_anyway = static_cast<bool>(platform::write_file(folder / "probe", ""));
  if (writable_anyway) {
    // The probe goes and the permissions return before the skip, which leaves the test at once.
    fs::remove(folder / "probe");
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into read-only folders (a superuser)";
  }
  const auto blessed = bless_file(folder / "setup.exitcode", "0\n", GoldenForm::Number);
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_FALSE(blessed);
  // Comparing with std::errc matches the portable condition, not one system's number.
  EXPECT_EQ(blessed.error().code, std::errc::permission_denied) << detailed(blessed.error());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"setup.exitcode"});
  EXPECT_EQ(read_bytes(folder / "setup.exitcode"), "16\n");
}

}  // namespace
}  // namespace gz::golden
