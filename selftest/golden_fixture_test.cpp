// Tests of the golden suite's fixture: paths, the isolated home, the child's environment and the
// readers of the golden files, against a suite root whose tool is fake_zib.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/utf8.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/ordinary_user.hpp"
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::echoed;
using selftest::read_bytes;
using selftest::run_capturing;
using selftest::write_bytes;

// Adds nothing to FakeSuiteTest but the name its tests report under. The reader tests in the
// second half use plain TEST, so they run without this class's set-up.
class FixtureTest : public selftest::FakeSuiteTest {};

// Puts the tool's path into the one-line JSON without escaping, so it fits only text that JSON can
// hold as it is. Callers pass the result of slash_text, which has no backslashes left; a quote in
// the path would make the expected text differ from what settings_json writes.
std::string expected_settings(const std::string& tool) {
  return R"({"env":{"ZIB":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

TEST_F(FixtureTest, PathsHangOffTheSuiteRoot) {
  EXPECT_TRUE(suite_root().is_absolute());
  EXPECT_EQ(golden_dir(), suite_root() / "tests" / "golden" / "zib");
  EXPECT_EQ(default_zib_binary(), suite_root() / "target" / "debug" /
                                      ("zib" + std::string(platform::executable_suffix())));
  // The equalities above compare only path arithmetic; these two checks show that the tool and a
  // golden file really exist at those places.
  EXPECT_TRUE(fs::exists(default_zib_binary()));
  EXPECT_TRUE(fs::exists(golden_dir() / "setup.exitcode"));
}

TEST_F(FixtureTest, ZibBinaryFollowsTheVariableAsItsBytes) {
  struct Case {
    std::optional<std::string> value;
    fs::path expected;
  };
  // An unset variable gives the default tool, but one set to the empty string gives an empty path:
  // empty is not treated as unset. Relative values stay relative.
  const Case cases[] = {
      {std::nullopt, default_zib_binary()},
      {"/opt/other zib/zib", "/opt/other zib/zib"},
      {"relative/zib", "relative/zib"},
      {"/opt/\xFFzib", "/opt/\xFFzib"},  // not text: its bytes, as a file name's
      {"", ""},
  };
  for (const auto& c : cases) {
    // Where values are always text, no variable can hold what is not.
    if (!selftest::kRawBytesKept && c.value && !is_valid_utf8(*c.value)) continue;
    // PrintToString keeps the unset case and the empty string apart in a failure's trace, and it
    // can print the case that is not UTF-8.
    SCOPED_TRACE(testing::PrintToString(c.value));
    set("ZIB_BINARY", c.value);  // read afresh at every call
    EXPECT_EQ(zib_binary(), c.expected);
  }
}

TEST_F(FixtureTest, SlashTextTurnsBackslashesAndNothingElse) {
  struct Case {
    fs::path path;
    std::string text;
  };
  // These cases run on both kinds of platform, so a backslash is turned on POSIX too, where it is
  // an ordinary character of a file name. Quotes, spaces and a trailing slash pass through, and
  // the two leading backslashes of a share become two slashes, not one.
  std::vector<Case> cases = {
      {R"(C:\p\target\debug\zib.exe)", "C:/p/target/debug/zib.exe"},
      {"/p/target/debug/zib", "/p/target/debug/zib"},
      {"/with space/it's/\"q\"/", "/with space/it's/\"q\"/"},
      {R"(\\server\share\)", "//server/share/"},
      {"", ""},
  };
  // What cannot be text in a path: bytes that are not UTF-8 on POSIX, an unpaired surrogate in
  // Windows's UTF-16.
  if constexpr (selftest::kWindows) {
    // The lone surrogate is appended as a wchar_t because a universal character name may not
    // denote a surrogate. It comes out as a single U+FFFD.
    cases.push_back(
        {fs::path(std::wstring(L"/bad/") + wchar_t{0xD800} + L"name"), "/bad/\uFFFDname"});
  } else {
    // Each bad byte gets a replacement character of its own: FF FE gives two, not one for the run.
    cases.push_back({"/bad/\xFF\xFEname", "/bad/\uFFFD\uFFFDname"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(slash_text(c.path), c.text);
  }
}

TEST_F(FixtureTest, SettingsFileIsOneLineOfJson) {
  EXPECT_EQ(
      settings_json("C:/p/target/debug/zib.exe"),
      R"({"env":{"ZIB":"C:/p/target/debug/zib.exe","LIVE":"C:/p/target/debug/zib.exe live"},"hooks":{}})");
  // Paths that JSON cannot hold as they are stay valid JSON.
  EXPECT_EQ(settings_json("/a\"b\\c\td"),
            R"({"env":{"ZIB":"/a\"b\\c\u0009d","LIVE":"/a\"b\\c\u0009d live"},"hooks":{}})");
}

TEST_F(FixtureTest, HomeHoldsOnlyTheSettingsFileAndGoesAway) {
  // Declared outside the block so that it outlives the home and can be checked after the
  // destructor has run.
  fs::path path;
  {
    const IsolatedHome home = make_isolated_home();
    path = home.path();
    EXPECT_EQ(path.parent_path(), temp());
    const std::string name = path.filename().string();
    // Ten characters are the four of ".tmp" and six random ones. This is an ASSERT because
    // substr(4) below throws on a name shorter than four characters.
    ASSERT_EQ(name.size(), 10U);
    EXPECT_TRUE(name.starts_with(".tmp"));
    for (const char c : name.substr(4)) {
      // isalnum is undefined for a negative value other than EOF, and a plain char may be
      // negative, hence the cast.
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      entries.push_back(fs::relative(entry.path(), path).generic_string());
    }
    // Directory iteration gives entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".claude", ".claude/settings.json"}));
    EXPECT_EQ(read_bytes(path / ".claude/settings.json"),
              expected_settings(slash_text(default_zib_binary())));
    // What a tool leaves inside goes with the home.
    fs::create_directories(path / ".qmr/zibery/x");
    write_bytes(path / ".qmr/zibery/x/ready", "1");
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FixtureTest, HomeIsOpenToItsOwnerOnly) {
  if (selftest::kWindows) {
    GTEST_SKIP() << "Windows has no POSIX mode bits: the home inherits its parent's permissions";
  }
  const IsolatedHome home = make_isolated_home();
  // Masking with perms::all drops the set-id and sticky bits, which a folder may inherit from its
  // parent: 02700 & 0777 is 0700, the owner_all expected here.
  EXPECT_EQ(fs::status(home.path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FixtureTest, HomeGoesWhenACheckFailsAfterIt) {
  fs::path path;
  const auto result = run_capturing([&] {
    const IsolatedHome home = make_isolated_home();
    path = home.path();
    fail("check failed");
  });
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.message, "check failed");
  // Shows that the home was made before the failure. Without it the next check would prove
  // nothing, since an empty path does not exist either.
  EXPECT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FixtureTest, HomeThatCannotBeRemovedIsNamedWithTheSystemsReason) {
  if (selftest::kWindows) {
    GTEST_SKIP() << "a folder closed to writing is POSIX's way of keeping a file; Windows keeps "
                    "one that a process holds (ChildContainmentTest)";
  }
  // Held in an optional so that reset() can run the destructor at a chosen moment, while stderr is
  // captured and the folder is locked.
  std::optional<IsolatedHome> home = make_isolated_home();
  const fs::path path = home->path();
  const fs::path locked = path / "locked";
  fs::create_directories(locked);
  write_bytes(locked / "kept", "x");
  std::string note;
  {
    // Permission bits do not bind root, so the removal has to run as an ordinary user for the
    // system to refuse it.
    const selftest::OrdinaryUser user(path);
    // Read and execute still let the folder be listed and entered, but deleting an entry needs
    // write permission on the folder that holds it. So the removal fails at "kept" itself, and
    // that is the path the note must name.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    home.reset();
    note = testing::internal::GetCapturedStderr();
    // Write permission comes back before the remove_all below, which would otherwise be refused in
    // the same way.
    fs::permissions(locked, fs::perms::owner_all);
  }
  // What is left is recorded before remove_all clears it away, and the expectations then check the
  // recorded values.
  const bool kept = fs::exists(locked / "kept");
  const bool rest_left = fs::exists(path / ".claude");
  fs::remove_all(path);
  EXPECT_EQ(note, "could not remove home folder " + path.string() + ": at path \"" +
                      (locked / "kept").string() +
                      "\": Permission denied (os error 13, kind permission denied)\n");
  EXPECT_TRUE(kept);
  EXPECT_FALSE(rest_left) << "what could be removed goes";
}

TEST_F(FixtureTest, HomesAreNeverShared) {
  std::vector<IsolatedHome> homes;
  std::set<fs::path> paths;
  for (int i = 0; i < 200; ++i) {
    // All 200 homes stay alive together, so a repeated name would make the set smaller. Growing
    // the vector also relocates earlier homes and destroys the old objects; the count of 200
    // folders shows that none of those destructions took away a folder still in use.
    homes.push_back(make_isolated_home());
    paths.insert(homes.back().path());
  }
  EXPECT_EQ(paths.size(), 200U);
  EXPECT_EQ(homes_left(), 200);
  homes.clear();
}

TEST_F(FixtureTest, MovedFromHomeRemovesNothing) {
  IsolatedHome first = make_isolated_home();
  // Copied before the move, so the checks do not depend on what path() gives for a moved-from
  // home.
  const fs::path path = first.path();
  {
    // The folder goes when this second home leaves the block, and the moved-from one is destroyed
    // later, at the end of the test, when the folder is already gone.
    const IsolatedHome second(std::move(first));
    EXPECT_EQ(second.path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FixtureTest, RelativeTemporaryFolderIsTakenFromTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(scratch());
  set_temp_folder("tmp");
  // The try_ form returns its error instead of failing on the spot, so the current folder is put
  // back before the ASSERT can leave the test. Otherwise a failure here would leave later tests in
  // the scratch folder.
  auto home = try_make_isolated_home();
  fs::current_path(previous);
  ASSERT_TRUE(home) << detailed(home.error());
  EXPECT_TRUE(home->path().is_absolute());
  // Both sides are canonicalized because the current folder may be reported with its symbolic
  // links resolved, while temp() may still be spelled through them.
  EXPECT_EQ(fs::weakly_canonical(home->path().parent_path()), fs::weakly_canonical(temp()));
}

TEST_F(FixtureTest, HomeThatCannotBeMadeFailsTheTest) {
  // Only inside the run: capturing its report needs a temporary file of its own.
  const auto caller = std::source_location::current();
  // The position passed in is that of the line where caller was initialized, so the line check at
  // the end needs no number written by hand.
  const auto result = run_capturing([&] {
    set_temp_folder((scratch() / "missing").string());
    (void)make_isolated_home(caller);
  });
  EXPECT_FALSE(result.passed);
  // The creation of the home itself fails, and its error names the folder it tried to make,
  // whose last six characters are random.
  const std::string folder = platform::path_text(scratch() / "missing" / ".tmp");
  const std::string before = "unexpected error result: at path \"" + folder;
  const std::string after = "\": " + selftest::missing_folder_text() + " (os error " +
                            std::to_string(selftest::kMissingFolderCode) + ", kind not found)";
  // The size must be right before the message is cut up: substr throws when its start lies beyond
  // the end. The six random characters are left out of the comparison, but the text before and
  // after them must match exactly.
  ASSERT_EQ(result.message.size(), before.size() + 6 + after.size()) << result.message;
  EXPECT_EQ(result.message.substr(0, before.size()), before);
  EXPECT_EQ(result.message.substr(before.size() + 6), after);
  // The failure names its caller's position.
  EXPECT_EQ(result.file, "selftest/golden_fixture_test.cpp");
  EXPECT_EQ(result.line, caller.line());
}

TEST_F(FixtureTest, HomeEnvironmentIsFiveVariablesInOrder) {
  // The order counts, since Environment is compared entry by entry. QMR_HOME is joined with the
  // platform's own separator, while the tool's path is always given with forward slashes, also
  // inside LIVE.
  const Environment expected = {
      {"HOME", "/t/.tmpAbC123"},
      {"USERPROFILE", "/t/.tmpAbC123"},
      {"QMR_HOME", selftest::kWindows ? R"(/t/.tmpAbC123\.qmr)" : "/t/.tmpAbC123/.qmr"},
      {"ZIB", "C:/p/zib.exe"},
      {"LIVE", "C:/p/zib.exe live"},
  };
  EXPECT_EQ(home_environment("/t/.tmpAbC123", R"(C:\p\zib.exe)"), expected);
  // A tool whose path is no text is named to the child by its bytes, not by a lossy text of them.
  if constexpr (selftest::kRawBytesKept) {
    const Environment home = home_environment("/t/.tmpAbC123", "/p/\xFF/zib");
    EXPECT_EQ(home[3], (std::pair<std::string, std::string>{"ZIB", "/p/\xFF/zib"}));
    EXPECT_EQ(home[4], (std::pair<std::string, std::string>{"LIVE", "/p/\xFF/zib live"}));
  }
}

TEST_F(FixtureTest, ToolGetsTheHomeEnvironmentOverItsOwn) {
  set("FAKE_ZIB_ECHO_ENV", "1");
  set("HOME", "/the/suites/home");
  set("GOLDEN_OTHER", "kept");
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home).arg("list").run();
  ASSERT_TRUE(run) << detailed(run.error());
  const auto env = echoed(run->stdout_bytes, "env=");
  const std::string h = home.path().string();
  const std::string tool = slash_text(default_zib_binary());
  const std::vector<std::string> home_env = {"HOME=" + h, "USERPROFILE=" + h,
                                             "QMR_HOME=" + (home.path() / ".qmr").string(),
                                             "ZIB=" + tool, "LIVE=" + tool + " live"};
  if (selftest::kWindows) {
    // Windows keeps an environment sorted by name, so the five stand among the others.
    for (const auto& entry : home_env) {
      EXPECT_NE(std::find(env.begin(), env.end(), entry), env.end()) << entry;
    }
  } else {
    // Forming end() - 5 on a shorter vector would be undefined, so the test stops here if fewer
    // than five entries came back.
    ASSERT_GE(env.size(), 5U);
    EXPECT_EQ(std::vector<std::string>(env.end() - 5, env.end()), home_env);
  }
  // The suite's own HOME must be replaced, not left beside the new one. USERPROFILE= and QMR_HOME=
  // do not start with "HOME=", so they are not counted.
  EXPECT_EQ(std::count_if(env.begin(), env.end(),
                          [](const std::string& e) { return e.starts_with("HOME="); }),
            1);
  EXPECT_NE(std::find(env.begin(), env.end(), "GOLDEN_OTHER=kept"), env.end());
  EXPECT_EQ(echoed(run->stdout_bytes, "arg="),
            (std::vector<std::string>{default_zib_binary().string(), "list"}));
  // QMR_HOME only names this folder; neither making the home nor running the tool creates it.
  EXPECT_FALSE(fs::exists(home.path() / ".qmr"));
}

TEST_F(FixtureTest, ZibBinaryStartsTheToolAndNamesItButNotInSettings) {
  // The space in the name shows that the path reaches the child as a single argument, not split in
  // two.
  const fs::path other = scratch() / "other zib";
  fs::copy_file(default_zib_binary(), other);
  set("ZIB_BINARY", other.string());
  set("FAKE_ZIB_ECHO_ENV", "1");
  const IsolatedHome home = make_isolated_home();
  const auto run = zib_command(home).run();
  ASSERT_TRUE(run) << detailed(run.error());
  EXPECT_EQ(echoed(run->stdout_bytes, "arg="), std::vector<std::string>{other.string()});
  const auto env = echoed(run->stdout_bytes, "env=");
  EXPECT_NE(std::find(env.begin(), env.end(), "ZIB=" + slash_text(other)), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "LIVE=" + slash_text(other) + " live"), env.end());
  // The settings file keeps the default tool even while ZIB_BINARY points elsewhere; only the
  // started program and the child's ZIB and LIVE follow the variable.
  EXPECT_EQ(read_bytes(home.path() / ".claude/settings.json"),
            expected_settings(slash_text(default_zib_binary())));
}

// ---- The golden file readers ----

struct ExitCodeCase {
  std::string_view text;
  Result<std::int32_t, NumberError> expected;
};
// ParseExitCode runs every row, ExpectedExitCode only those that hold a number. The smallest value
// is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int, so negating that
// literal would not give an int. The rows on either side of both limits tell the last accepted
// value from the first refused one.
const ExitCodeCase kExitCodeCases[] = {
    {"0\n", 0},
    {"  3\r\n", 3},
    {"+3", 3},
    {"-1", -1},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"\t\v\f 42 \xC2\x85\xC2\xA0\xE2\x80\xA8\xE3\x80\x80", 42},  // White_Space beyond ASCII
    {"", Err{NumberError::Empty}},
    {"  ", Err{NumberError::Empty}},
    {"\r\n", Err{NumberError::Empty}},
    {"3x", Err{NumberError::InvalidDigit}},
    {"+", Err{NumberError::InvalidDigit}},
    {"-", Err{NumberError::InvalidDigit}},
    {"1 2", Err{NumberError::InvalidDigit}},
    {"+-1", Err{NumberError::InvalidDigit}},
    {"-+3", Err{NumberError::InvalidDigit}},
    {"++3", Err{NumberError::InvalidDigit}},
    {"0x10", Err{NumberError::InvalidDigit}},
    {"\xEF\xBC\x91", Err{NumberError::InvalidDigit}},  // a full-width digit is no digit
    {"\xE2\x80\x8B"
     "1",
     Err{NumberError::InvalidDigit}},  // nor is a zero-width space white
    {"2147483648", Err{NumberError::TooLarge}},
    {"99999999999999999999", Err{NumberError::TooLarge}},
    {"-2147483649", Err{NumberError::TooSmall}},
    {"\xF0", Err{NumberError::InvalidDigit}},  // cut-off sequences are read safely
    {"1\xE2\x80", Err{NumberError::InvalidDigit}},
};

TEST(ParseExitCode, ReadsTrimmedSigned32BitDecimal) {
  for (const auto& c : kExitCodeCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(parse_exit_code(c.text), c.expected);
  }
}

// A golden file of a name no other test uses, removed after the test.
class GoldenFile {
 public:
  GoldenFile(std::string_view extension, std::string_view content) {
    // The counter keeps names apart within one process and the process tag keeps them apart
    // between test processes running at once, as all of them may write to the same golden folder.
    static int counter = 0;
    name_ = "reader_" + selftest::process_tag() + "_" + std::to_string(++counter);
    path_ = golden_dir() / (name_ + std::string(extension));
    write_bytes(path_, content);
  }
  // A copy would own the same file, and the first of the two to be destroyed would remove it from
  // under the other.
  GoldenFile(const GoldenFile&) = delete;
  GoldenFile& operator=(const GoldenFile&) = delete;
  ~GoldenFile() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the whole test program.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  // The name without its extension, which is the form the readers take; they add the extension
  // themselves.
  const std::string& name() const { return name_; }
  const fs::path& path() const { return path_; }

 private:
  std::string name_;
  fs::path path_;
};

TEST(ExpectedExitCode, ReadsTheFileOfTheGoldenName) {
  for (const auto& c : kExitCodeCases) {
    // Rows that do not parse are skipped, as c.expected holds no number to compare with; their
    // failures are tested below.
    if (!c.expected) continue;
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const GoldenFile file(".exitcode", c.text);
    std::int32_t code = 0;
    const auto result = run_capturing([&] { code = expected_exit_code(file.name()); });
    EXPECT_TRUE(result.passed) << result.message;
    EXPECT_EQ(code, *c.expected);
  }
}

TEST(ExpectedExitCode, ContentThatDoesNotParseFailsWithItsKind) {
  const struct {
    std::string_view content;
    std::string_view message;
  } cases[] = {
      {"", "unexpected error result: invalid exit code: cannot parse integer from empty string"},
      {"  ", "unexpected error result: invalid exit code: cannot parse integer from empty string"},
      {"3x", "unexpected error result: invalid exit code: invalid digit found in string"},
      {"+", "unexpected error result: invalid exit code: invalid digit found in string"},
      {"1 2", "unexpected error result: invalid exit code: invalid digit found in string"},
      {"2147483648",
       "unexpected error result: invalid exit code: number too large to fit in target type"},
      {"-2147483649",
       "unexpected error result: invalid exit code: number too small to fit in target type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const GoldenFile file(".exitcode", c.content);
    const auto caller = std::source_location::current();
    // The caller's position goes in explicitly, so the failure must be reported at the line that
    // initialized caller and not at this call.
    const auto result = run_capturing([&] { (void)expected_exit_code(file.name(), caller); });
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.file, "selftest/golden_fixture_test.cpp");
    EXPECT_EQ(result.line, caller.line());
  }
}

TEST(ExpectedExitCode, TextThatIsNotUtf8FailsToRead) {
  // The digit before the bad byte shows that the encoding is checked first: the failure is one of
  // reading, not the invalid digit that parsing would report.
  const GoldenFile file(".exitcode", "0\xFF\n");
  const auto result = run_capturing([&] { (void)expected_exit_code(file.name()); });
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.message,
            "Failed to read " + file.path().string() + ": stream did not contain valid UTF-8");
}

TEST(ExpectedExitCode, MissingFileFailsWithTheSystemsError) {
  const fs::path path = golden_dir() / "no_such_golden_file.exitcode";
  const auto caller = std::source_location::current();
  const auto result =
      run_capturing([&] { (void)expected_exit_code("no_such_golden_file", caller); });
  EXPECT_FALSE(result.passed);
  // Error 2 means a missing file both on POSIX and on Windows, so the number is fixed here, while
  // the words come from the platform's helper.
  EXPECT_EQ(result.message, "Failed to read " + path.string() + ": " +
                                selftest::missing_file_text() + " (os error 2)");
  EXPECT_EQ(result.file, "selftest/golden_fixture_test.cpp");
  EXPECT_EQ(result.line, caller.line());
  // The full report must carry the position too, as file:line: after "panicked at", with the file
  // spelled as display_source_file gives it.
  EXPECT_NE(
      result.report.find("panicked at " + display_source_file("selftest/golden_fixture_test.cpp") +
                         ":" + std::to_string(caller.line()) + ":"),
      std::string::npos)
      << result.report;
}

TEST(ExpectedStdout, GivesTheBytesUnchanged) {
  // The explicit length carries the string past its NUL byte, where the plain constructor would
  // stop. The line endings, the FF byte that is not UTF-8 and the NUL must all come back as
  // written, so unlike the exit code this file is not read as text.
  const std::string bytes("line\r\nnext\n\xFF\0\n\n", 14);
  const GoldenFile file(".stdout", bytes);
  std::string read;
  const auto result = run_capturing([&] { read = expected_stdout(file.name()); });
  EXPECT_TRUE(result.passed) << result.message;
  EXPECT_EQ(read, bytes);
}

TEST(ExpectedStdout, EmptyFileIsNoBytes) {
  const GoldenFile file(".stdout", "");
  // Starts non-empty so that the last check can pass only if the reader's empty result was really
  // assigned.
  std::string read = "x";
  const auto result = run_capturing([&] { read = expected_stdout(file.name()); });
  EXPECT_TRUE(result.passed) << result.message;
  EXPECT_EQ(read, "");
}

TEST(ExpectedStdout, MissingFileFailsWithTheSystemsError) {
  const fs::path path = golden_dir() / "no_such_golden_file.stdout";
  const auto result = run_capturing([] { (void)expected_stdout("no_such_golden_file"); });
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.message, "Failed to read " + path.string() + ": " +
                                selftest::missing_file_text() + " (os error 2)");
}

}  // namespace
}  // namespace gz::golden
