// Tests of the small system services: folders, files, paths, environment and randomness.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#ifdef _WIN32
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#endif
#include "selftest/support/scoped_env.hpp"
#include "selftest/support/target_system.hpp"

namespace gz::platform {
namespace {

namespace fs = std::filesystem;

// A folder of its own in the system's temporary folder for one test.
class TempFolderTest : public ::testing::Test {
 protected:
  // Only picks the name; the folder is not made here, so a test that needs it calls
  // create_private_directory first, and the others use its absence as their missing path. A failed
  // assertion here makes the framework skip the test body.
  void SetUp() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a system without a usable temporary
    // folder shows up as a failed assertion with its message.
    base_ = fs::temp_directory_path(ec);
    ASSERT_FALSE(ec) << ec.message();
    // Several tests place links inside the folder that point at other paths in it. A relative base
    // would make those link targets resolve from the link's own folder instead of the working
    // directory.
    ASSERT_TRUE(base_.is_absolute()) << path_text(base_);
    // 64 random bits in the name keep test processes running at the same time out of one another's
    // folders.
    const auto seed = os_random_u64();
    ASSERT_TRUE(seed.has_value());
    folder_ = base_ / ("golden_platform_" + std::to_string(*seed));
  }
  // Runs even when SetUp stopped early. In that case folder_ is still empty and nothing is
  // removed. A folder the test did not make is no error for remove_all, and other errors are
  // ignored so that cleanup does not fail a test.
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  fs::path base_;
  // Empty until SetUp has drawn its random number; TearDown relies on that.
  fs::path folder_;
};

TEST_F(TempFolderTest, PrivateFolderIsMadeOnceThenAlreadyExists) {
  // The result is an error code, so false means the folder was made.
  EXPECT_FALSE(create_private_directory(folder_));
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_EQ(create_private_directory(folder_), std::errc::file_exists);
}

TEST_F(TempFolderTest, AnExistingFileAlsoCountsAsExisting) {
  // The stream is a temporary object, closed at the end of this statement, so the file is on disk
  // before the next call looks at the name.
  std::ofstream(folder_, std::ios::binary) << "x";
  EXPECT_EQ(create_private_directory(folder_), std::errc::file_exists);
  fs::remove(folder_);
}

TEST_F(TempFolderTest, MissingParentIsAnotherError) {
  // folder_ itself was not made, so the parent of "child" is missing. The error has to differ from
  // file_exists, or a caller could take a missing parent for a folder that is already there.
  const auto ec = create_private_directory(folder_ / "child");
  EXPECT_TRUE(ec);
  EXPECT_NE(ec, std::errc::file_exists);
}

TEST_F(TempFolderTest, FolderOfARandomNameIsMadeUnderItsPrefix) {
  ASSERT_FALSE(create_private_directory(folder_));
  // A set drops duplicates, so its final size of 100 proves that no two of the 100 calls gave the
  // same name.
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const auto made = create_private_directory_in(folder_, ".tmp");
    ASSERT_TRUE(made) << detailed(made.error());
    EXPECT_EQ(made->parent_path(), folder_);
    EXPECT_TRUE(fs::is_directory(*made));
    const std::string name = made->filename().string();
    // Four characters of the prefix ".tmp" plus six random ones make 10.
    ASSERT_EQ(name.size(), 10U) << name;
    EXPECT_EQ(name.substr(0, 4), ".tmp");
    for (const char c : name.substr(4)) {
      // isalnum is undefined for negative values, and plain char may be signed, hence the cast.
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 100U);
}

TEST_F(TempFolderTest, RandomFolderInAMissingParentNamesTheFolderItTriedToMake) {
  const auto made = create_private_directory_in(folder_ / "missing", "p-");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().code, std::errc::file_exists);
  EXPECT_EQ(made.error().description, "");
  const std::string start = path_text(folder_ / "missing" / "p-");
  // The random part cannot be predicted, so the test checks the length, prefix plus six
  // characters, and then the prefix alone.
  ASSERT_EQ(made.error().path.size(), start.size() + 6) << made.error().path;
  EXPECT_EQ(made.error().path.substr(0, start.size()), start);
}

TEST_F(TempFolderTest, ReadFileGivesTheBytesUnchanged) {
  ASSERT_FALSE(create_private_directory(folder_));
  // The explicit length keeps the zero byte, at which a plain literal would end: a, CR, LF, b, LF,
  // NUL, c and 0xFF are 8 bytes. The CR LF pair and the lone LF would reveal newline translation,
  // and 0xFF is not valid UTF-8.
  const std::string bytes = std::string("a\r\nb\n\0c\xff", 8);
  const auto file = folder_ / path_from_text("grüße ☃.txt");
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  // Closing flushes the stream, so the check after it also catches a write that fails only at this
  // point.
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path_text(file);
  const auto read = read_file(file);
  ASSERT_TRUE(read.has_value()) << detailed(read.error());
  EXPECT_EQ(*read, bytes);
}

TEST_F(TempFolderTest, ReadFileNamesTheMissingPath) {
  // Neither the folder nor the file exists, which is why two system codes are accepted below.
  const auto missing = folder_ / "missing.exitcode";
  const auto read = read_file(missing);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().path, path_text(missing));
  // ENOENT and ERROR_FILE_NOT_FOUND, and for the missing folder ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(read.error().code.value() == 2 || read.error().code.value() == 3)
      << read.error().code.value();
}

TEST_F(TempFolderTest, WriteFileReplacesTheWholeContent) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto file = folder_ / path_from_text("settings ☃.json");
  ASSERT_TRUE(write_file(file, "a much longer first content\n").has_value());
  // Nine bytes with the NUL and 0xFF, against 28 in the first content. Without truncation, 19 old
  // bytes would remain at the end and the comparison would fail.
  const std::string bytes = std::string("{\"x\":1}\0\xff", 9);
  const auto written = write_file(file, bytes);
  ASSERT_TRUE(written.has_value()) << detailed(written.error());
  EXPECT_EQ(read_file(file).value(), bytes);
}

TEST_F(TempFolderTest, WriteFileNamesThePathItCannotCreate) {
  const auto file = folder_ / "missing folder" / "settings.json";
  const auto written = write_file(file, "{}");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().path, path_text(file));
  // ENOENT, or ERROR_PATH_NOT_FOUND for the missing folder.
  EXPECT_TRUE(written.error().code.value() == 2 || written.error().code.value() == 3)
      << written.error().code.value();
}

TEST_F(TempFolderTest, CreateFoldersMakesEveryMissingLevelAndAcceptsAnExistingFolder) {
  // folder_ is not made beforehand, so four levels are missing: folder_, "a", "b ☃" and "c".
  const auto deep = folder_ / "a" / path_from_text("b ☃") / "c";
  ASSERT_TRUE(create_folders(deep).has_value());
  EXPECT_TRUE(fs::is_directory(deep));
  const auto again = create_folders(deep);
  EXPECT_TRUE(again.has_value()) << detailed(again.error());
}

TEST_F(TempFolderTest, CreateFoldersRefusesAFileInTheWay) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto file = folder_ / "file";
  ASSERT_TRUE(write_file(file, "x").has_value());
  const auto made = create_folders(file);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().path, path_text(file));
  EXPECT_EQ(made.error().code, std::errc::file_exists);
  // The refusal must leave the file that stands in the way as it was.
  EXPECT_EQ(read_file(file).value(), "x");
}

TEST_F(TempFolderTest, OutputFileCreatesOrEmptiesAndWritesStraightThrough) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto path = folder_ / "out.log";
  ASSERT_TRUE(write_file(path, "an earlier, longer content\n").has_value());
  auto file = OutputFile::create(path, OutputFile::Creation::CreateOrEmpty);
  ASSERT_TRUE(file.has_value()) << detailed(file.error());
  // Opening alone empties the file, before anything is written.
  EXPECT_EQ(read_file(path).value(), "");
  ASSERT_TRUE(file->write_all("line 1\n").has_value());
  // Still open: nothing waits in a buffer.
  EXPECT_EQ(read_file(path).value(), "line 1\n");
  ASSERT_TRUE(file->write_all(std::string("\0\xff\n", 3)).has_value());
  ASSERT_TRUE(file->close().has_value());
  // The 7 bytes of the first write plus the 3 of the second make 10. Each line feed stays a single
  // byte, on Windows too.
  EXPECT_EQ(read_file(path).value(), std::string("line 1\n\0\xff\n", 10));
}

TEST_F(TempFolderTest, NewOutputFileNeverTouchesWhatIsThere) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto planted = folder_ / "planted";
  ASSERT_TRUE(write_file(planted, "someone else's").has_value());
  // Creation::New must fail on a taken name, where CreateOrEmpty would have wiped the content.
  const auto made = OutputFile::create(planted, OutputFile::Creation::New);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().code, std::errc::file_exists);
  EXPECT_EQ(made.error().path, path_text(planted));
  EXPECT_EQ(read_file(planted).value(), "someone else's");

  auto fresh = OutputFile::create(folder_ / "fresh", OutputFile::Creation::New);
  ASSERT_TRUE(fresh.has_value()) << detailed(fresh.error());
  ASSERT_TRUE(fresh->write_all("mine").has_value());
  ASSERT_TRUE(fresh->close().has_value());
  EXPECT_EQ(read_file(folder_ / "fresh").value(), "mine");
}

TEST_F(TempFolderTest, NewOutputFileDoesNotFollowALinkPlantedAtItsName) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto planted = folder_ / "planted";
  ASSERT_TRUE(write_file(planted, "someone else's").has_value());
  // Whether the link's target exists or not.
  for (const char* target_name : {"planted", "not there"}) {
    SCOPED_TRACE(target_name);
    const auto link = folder_ / "link";
    std::error_code linked;
    fs::create_symlink(folder_ / target_name, link, linked);
    // Some systems refuse links to ordinary users, Windows among them; the test is skipped there.
    if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
    const auto made = OutputFile::create(link, OutputFile::Creation::New);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().code, std::errc::file_exists);
    // Opening through the dangling link would have created its target, so the target's absence
    // shows that the link was not followed.
    EXPECT_FALSE(fs::exists(folder_ / "not there"));
    // Removes the link and not what it points to, which frees the name for the next round.
    fs::remove(link);
  }
  EXPECT_EQ(read_file(planted).value(), "someone else's");
}

TEST_F(TempFolderTest, OutputFileErrorsAreTheSystemsAndNameThePath) {
  ASSERT_FALSE(create_private_directory(folder_));
  for (const auto creation : {OutputFile::Creation::CreateOrEmpty, OutputFile::Creation::New}) {
    const auto missing = folder_ / "missing" / "out.log";
    // folder_ exists and only "missing" below it does not. Both ways of creating must report this
    // with the same text.
    const auto in_missing = OutputFile::create(missing, creation);
    ASSERT_FALSE(in_missing.has_value());
    EXPECT_EQ(detailed(in_missing.error()),
              "at path \"" + path_text(missing) + "\": " + selftest::missing_folder_text() +
                  " (os error " + std::to_string(selftest::kMissingFolderCode) +
                  ", kind not found)");
  }
  const auto on_folder = OutputFile::create(folder_, OutputFile::Creation::CreateOrEmpty);
  ASSERT_FALSE(on_folder.has_value());
  EXPECT_EQ(detailed(on_folder.error()),
            "at path \"" + path_text(folder_) + "\": " + selftest::folder_as_file_text() +
                " (os error " + std::to_string(selftest::kFolderAsFileCode) + ", kind " +
                selftest::kFolderAsFileKind + ")");
}

TEST_F(TempFolderTest, RefuseFolderGivesTheErrorOfCreatingAFileThere) {
  ASSERT_FALSE(create_private_directory(folder_));
  // Success here means that no folder stands at the path. A missing path and a plain file both
  // pass, as the last lines check.
  const auto refused = refuse_folder(folder_);
  ASSERT_FALSE(refused.has_value());
  const auto created = OutputFile::create(folder_, OutputFile::Creation::CreateOrEmpty);
  ASSERT_FALSE(created.has_value());
  // The two errors must compare equal, so a caller can refuse a folder early and still report what
  // creating the file would have reported.
  EXPECT_EQ(refused.error(), created.error());
  EXPECT_TRUE(refuse_folder(folder_ / "missing").has_value());
  ASSERT_TRUE(write_file(folder_ / "file", "").has_value());
  EXPECT_TRUE(refuse_folder(folder_ / "file").has_value());
}

// The names in `folder`, sorted.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  // The iterator's order is unspecified; collecting into a set makes the results comparable.
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(path_text(entry.path().filename()));
  }
  return names;
}

TEST_F(TempFolderTest, ReplacementPutsTheWholeContentInPlaceAndLeavesNothingBeside) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto target = folder_ / path_from_text("report ☃.xml");
  ASSERT_TRUE(write_file(target, "a much longer earlier content\n").has_value());
  // Ten bytes, NUL and 0xFF included, replace 30, so leftovers of the longer content would show.
  const std::string bytes = std::string("<a>\0\xff</a>\n", 10);
  const auto replaced = replace_file_content(target, bytes);
  ASSERT_TRUE(replaced.has_value()) << detailed(replaced.error());
  EXPECT_EQ(read_file(target).value(), bytes);
  // A single name left in the folder proves that the temporary file is gone after the replacement.
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"report ☃.xml"});

  // The target need not exist beforehand.
  ASSERT_TRUE(replace_file_content(folder_ / "new", "fresh").has_value());
  EXPECT_EQ(read_file(folder_ / "new").value(), "fresh");
}

TEST_F(TempFolderTest, ReplacementNeverWritesThroughWhatIsPlantedAtItsTemporaryName) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto target = folder_ / "setup.exitcode";
  ASSERT_TRUE(write_file(target, "0\n").has_value());
  const auto victim = folder_ / "victim";
  ASSERT_TRUE(write_file(victim, "someone else's").has_value());
  // A fixed tag makes the temporary name predictable, so the test can occupy it first.
  constexpr std::uint64_t kTag = 0x0123456789abcdefU;
  const auto temporary = temporary_beside(target, kTag);
  // The tag appears as sixteen hexadecimal digits, leading zero included, between the target's
  // full name and ".tmp".
  EXPECT_EQ(path_text(temporary.filename()), "setup.exitcode.0123456789abcdef.tmp");
  // A plain file, a link to a file that exists and a link to one that does not.
  for (const char* planted_target : {"", "victim", "not there"}) {
    SCOPED_TRACE(planted_target);
    if (*planted_target == '\0') {
      ASSERT_TRUE(write_file(temporary, "planted").has_value());
    } else {
      std::error_code linked;
      fs::create_symlink(folder_ / planted_target, temporary, linked);
      if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }
    // The same target and tag lead to the name just planted, so creation has to fail instead of
    // opening what is there.
    const auto made = FileReplacement::create(target, kTag);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().code, std::errc::file_exists);
    // The error names the target the caller asked for, not the temporary file that was in the way.
    EXPECT_EQ(made.error().path, path_text(target));
    EXPECT_FALSE(fs::exists(folder_ / "not there"));
    EXPECT_EQ(read_file(victim).value(), "someone else's");
    EXPECT_EQ(read_file(target).value(), "0\n");
    // Frees the temporary name; otherwise the next round could not plant its link.
    fs::remove(temporary);
  }
}

TEST_F(TempFolderTest, ReplacementNotCommittedLeavesTheTargetAsItWas) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto target = folder_ / "junit.xml";
  ASSERT_TRUE(write_file(target, "old").has_value());
  {
    // The inner block ends the replacement's life without a commit, and its destructor has to
    // remove the temporary file.
    auto replacement = FileReplacement::create(target);
    ASSERT_TRUE(replacement.has_value()) << detailed(replacement.error());
    ASSERT_TRUE(replacement->write_all("half a docu").has_value());
    // While the replacement is open, the target and the temporary file stand side by side.
    EXPECT_EQ(names_in(folder_).size(), 2U);
  }
  EXPECT_EQ(read_file(target).value(), "old");
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"junit.xml"});
}

TEST_F(TempFolderTest, ReplacementErrorsNameTheTarget) {
  ASSERT_FALSE(create_private_directory(folder_));
  const auto in_missing = folder_ / "missing" / "junit.xml";
  const auto missing = replace_file_content(in_missing, "x");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(detailed(missing.error()),
            "at path \"" + path_text(in_missing) + "\": " + selftest::missing_folder_text() +
                " (os error " + std::to_string(selftest::kMissingFolderCode) + ", kind not found)");
  const auto on_folder = replace_file_content(folder_, "x");
  ASSERT_FALSE(on_folder.has_value());
  // A folder as the target gives the same error as refuse_folder, not one about the temporary
  // file.
  EXPECT_EQ(on_folder.error(), refuse_folder(folder_).error());
}

TEST(PathTextTest, TextRoundTripsThroughPaths) {
  // The clef lies outside the basic plane: four bytes in UTF-8 and a surrogate pair in the UTF-16
  // of Windows paths. The slash in the last text must come back as a slash.
  for (const std::string text : {"plain", "grüße", "☃ snow", "𝄞 clef", "a b/c"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(path_text(path_from_text(text)), text);
  }
}

TEST(SystemTest, FactsAboutThisProcess) {
  // The standard library's own processor count may be 0 when unknown; this one must be at least 1.
  EXPECT_GT(logical_processor_count(), 0U);
  const auto exe = current_executable_path();
  EXPECT_TRUE(exe.is_absolute()) << path_text(exe);
  // Ties the test to the executable's name: renaming the selftest program breaks it.
  EXPECT_EQ(path_text(exe.filename()), "golden_selftest" + std::string(executable_suffix()));
  EXPECT_EQ(env_text("GZ_SURELY_NEVER_SET_VARIABLE"), std::nullopt);
  EXPECT_TRUE(env_text("PATH").has_value());
}

// A path-valued variable is the path as the system holds it: on POSIX any bytes; on Windows its
// UTF-16, of which a value with an unpaired surrogate names no file and is refused, shown.
TEST(SystemTest, APathVariableIsThePathAsTheSystemHoldsIt) {
  const std::string name = "GZ_PATH_VARIABLE_OF_THIS_TEST";
  const selftest::ScopedEnv unset(name, std::nullopt);
  // The result has two layers: the outer one fails when the value is refused, the inner one is
  // empty when the variable is not set. An unset variable is therefore a success without a path.
  const auto none = env_path(name);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  {
    const selftest::ScopedEnv text(name, "/p/gr\xC3\xBC\xC3\x9F e/zib");
    const auto path = env_path(name);
    ASSERT_TRUE(path && *path);
    EXPECT_EQ(**path, path_from_text("/p/gr\xC3\xBC\xC3\x9F e/zib"));
  }
#ifdef _WIN32
  const std::wstring wide_name = wide_text(name);
  // 0xD800 is the first half of a surrogate pair, and the "z" after it does not complete it.
  ASSERT_NE(::SetEnvironmentVariableW(wide_name.c_str(), L"C:\\p\xD800zib"), 0);
  const auto refused = env_path(name);
  ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  // Checked only after the variable is cleared, because a failed ASSERT leaves the test at once
  // and would leave the bad value set.
  ASSERT_FALSE(refused);
  // The refused value comes back as printable text: the backslash doubled and the lone surrogate
  // shown as U+FFFD.
  EXPECT_EQ(refused.error(), "C:\\\\p\uFFFDzib");
#else
  // The bytes 0xFF and 0xFE do not occur in valid UTF-8, yet a POSIX path may hold them.
  const selftest::ScopedEnv bytes(name, "/p/\xFF\xFE/zib");
  const auto path = env_path(name);
  ASSERT_TRUE(path && *path);
  EXPECT_EQ((*path)->native(), "/p/\xFF\xFE/zib");
  // The same value is no text, so env_text gives nothing, just as for an unset variable. Code that
  // needs a path must use env_path.
  EXPECT_EQ(env_text(name), std::nullopt);
#endif
}

TEST(SystemTest, RandomValuesDiffer) {
  const auto a = os_random_u64();
  const auto b = os_random_u64();
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  // Two equal draws of 64 random bits have a chance of 1 in 2^64, so a failure points to the
  // random source.
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace gz::platform
