// Tests of the console sinks (plain, console attributes, terminfo) and of choosing between them
// by the environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/console/console_attribute_sink.hpp"
#include "runner/console/open_console_sink.hpp"
#include "runner/console/terminfo_sink.hpp"
#include "runner/report/console_writer.hpp"
#include "selftest/support/compiled_terminfo.hpp"
#include "selftest/support/recording_sink.hpp"

namespace gz {
namespace {

namespace fs = std::filesystem;
using test_support::CompiledTerminfo;
using test_support::RecordingSink;

/// Keeps the bytes written and, in one log, the order of writes, flushes and attribute changes.
class RecordingConsole final : public ByteOutput, public ConsoleAttributes {
 public:
  // An empty optional stands for output without a console; the tests that look only at bytes pass
  // it, while those about default colours pass a real attribute value.
  explicit RecordingConsole(std::optional<std::uint16_t> attributes) : attributes_(attributes) {}

  Result<Unit, Error> write_all(std::string_view bytes) override {
    bytes_ += bytes;
    // Each entry ends in "; ", the last one too, so an expected log has to carry that trailing
    // separator.
    log_ += "write " + std::string(bytes) + "; ";
    return Unit{};
  }
  Result<Unit, Error> flush() override {
    log_ += "flush; ";
    return Unit{};
  }
  std::optional<std::uint16_t> current() override { return attributes_; }
  void set_current(std::optional<std::uint16_t> attributes) { attributes_ = attributes; }
  // Only the log learns of the change: current() goes on returning what the constructor or
  // set_current() gave. A restored value in the log therefore comes from what the sink remembered
  // or read, not from an attribute applied here.
  void apply(std::uint16_t attributes) override {
    // The longest text is "0xFFFF", six characters and the terminator, so 16 bytes are enough. Two
    // digits are the minimum, which is why green on black is logged as 0x02.
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", attributes);
    log_ += std::string("attributes ") + text + "; ";
  }

  const std::string& bytes() const { return bytes_; }
  const std::string& log() const { return log_; }

 private:
  std::optional<std::uint16_t> attributes_;
  std::string bytes_;
  std::string log_;
};

TEST(OpenConsoleSink, TheRunsSinkWritesToStandardOutputAtOnce) {
  const std::unique_ptr<ConsoleSink> sink = open_console_sink(TermSearch{});
  ASSERT_NE(sink, nullptr);
  ::testing::internal::CaptureStdout();
  // The result is kept and checked after the capture has ended, because googletest prints failures
  // to standard output and a message printed during the capture would end up in the captured text.
  const bool written = sink->write_all("report text\n").has_value();
  // Read without a flush of the sink: the reports rely on every piece reaching the output as it
  // is written.
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(written);
  EXPECT_EQ(output, "report text\n");
}

TEST(ConsoleWriter, KeepsTheFirstErrorAndWritesNothingAfterIt) {
  RecordingSink sink;
  sink.fail_only(2);  // "a" and its flush go out; the write of "b" fails, nothing later would
  ConsoleWriter writer(sink, true);
  ASSERT_TRUE(writer.text("a"));
  EXPECT_FALSE(writer.text("b"));
  EXPECT_FALSE(writer.text("c"));
  EXPECT_FALSE(writer.colored("d", kRed));
  const Written status = writer.status();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, std::errc::broken_pipe);
  // The sink would have taken later writes, since only its second operation fails. That "c" and
  // "d" are absent shows that the writer itself stops after its first error.
  EXPECT_EQ(sink.text(), "a");
}

TEST(ConsoleAttributeSink, WhiteOnBlueIsTheDefaultAndComesBackAfterARedWord) {
  // The low four bits are the foreground and the next four the background. 0x17 is thus foreground
  // 7 and background bit 0x1, which is blue on the console and colour 4 in the numbering of the
  // sinks.
  RecordingConsole console(0x17);
  ConsoleAttributeSink sink(console, console);
  EXPECT_EQ(sink.default_foreground(), 7U);
  EXPECT_EQ(sink.default_background(), 4U);
  ConsoleWriter writer(sink, true);
  ASSERT_TRUE(writer.colored("FAILED", kRed));
  // Red is colour 1 and console bit 0x4; with the background kept, 0x17 becomes 0x14. A flush
  // comes before each attribute change, so text still buffered is shown in the colour it was
  // written under. The last flush is the writer's, as a bare reset_color() logs nothing after its
  // attribute change.
  EXPECT_EQ(console.log(), "flush; attributes 0x14; write FAILED; flush; attributes 0x17; flush; ");
  EXPECT_EQ(console.bytes(), "FAILED");
}

TEST(ConsoleAttributeSink, WithoutAConsoleTheDefaultsAreWhiteOnBlack) {
  RecordingConsole console(std::nullopt);
  ConsoleAttributeSink sink(console, console);
  EXPECT_EQ(sink.default_foreground(), 7U);
  EXPECT_EQ(sink.default_background(), 0U);
  // The result has two levels: the outer one tells whether the call failed, the inner bool whether
  // the sink honoured the colour. Both need a check, since an unsupported colour is no error.
  const auto set = sink.set_foreground(kGreen);
  ASSERT_TRUE(set);
  EXPECT_TRUE(*set);
  const auto reset = sink.reset_color();
  ASSERT_TRUE(reset);
  EXPECT_TRUE(*reset);
  // The fallback defaults 7 and 0 make up the attribute 0x07 that the reset applies. Attributes
  // are set even though current() had none to report.
  EXPECT_EQ(console.log(), "flush; attributes 0x02; flush; attributes 0x07; ");
}

// The two numberings hold red and blue in opposite places: colour bit 1 is red and 4 is blue,
// while console bit 4 is red and 1 is blue. Green (2) and bright (8) stay put. So 3, red and
// green, becomes 0x6, and 9, bright red, becomes 0xC. Swapping twice gives the start value, hence
// the check in both directions.
TEST(ConsoleAttributeSink, ColoursMapToTheConsolesBits) {
  const struct {
    std::uint32_t color;
    std::uint16_t bits;
  } cases[] = {{0, 0x0}, {1, 0x4}, {2, 0x2}, {3, 0x6}, {4, 0x1},
               {5, 0x5}, {6, 0x3}, {7, 0x7}, {9, 0xC}, {15, 0xF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(console_bits_of_color(c.color), c.bits);
    EXPECT_EQ(color_of_console_bits(c.bits), c.color);
  }
}

TEST(ConsoleAttributeSink, KeepsTheBrightBitsOfTheDefaults) {
  // Bright yellow (0xE) on bright blue (0x9).
  RecordingConsole console(0x9E);
  ConsoleAttributeSink sink(console, console);
  // 0xE is bright, red and green, so 8 + 1 + 2 = 11; the background 0x9 is bright and blue, so 8 +
  // 4 = 12.
  EXPECT_EQ(sink.default_foreground(), 11U);
  EXPECT_EQ(sink.default_background(), 12U);
  ASSERT_TRUE(sink.set_foreground(kRed));
  ASSERT_TRUE(sink.reset_color());
  // Setting red replaces the whole foreground half, its bright bit included, and leaves the bright
  // background alone: 0x9E becomes 0x94. The reset brings back 0x9E in full.
  EXPECT_EQ(console.log(), "flush; attributes 0x94; flush; attributes 0x9E; ");
}

TermDescription description_with(std::map<std::string, std::string, std::less<>> strings,
                                 std::optional<std::uint32_t> colors) {
  TermDescription description;
  description.names = {"test"};
  description.strings = std::move(strings);
  // Without a value the number is left out altogether, which is a different description from one
  // that declares 0 colours. The tests cover both.
  if (colors) description.numbers.emplace("colors", *colors);
  return description;
}

TEST(TerminfoSink, TheBuiltInDescriptionWritesAnsiColours) {
  RecordingConsole console(std::nullopt);
  TerminfoSink sink(console, builtin_msys_description());
  EXPECT_EQ(sink.color_count(), 8U);
  ConsoleWriter writer(sink, true);
  ASSERT_TRUE(writer.colored("ok", kGreen));
  ASSERT_TRUE(writer.colored("FAILED", kRed));
  ASSERT_TRUE(writer.colored("ignored", kYellow));
  EXPECT_EQ(console.bytes(), "\x1b[32mok\x1b[0m\x1b[31mFAILED\x1b[0m\x1b[33mignored\x1b[0m");
}

// On a terminal with 8 colours the bright colours 8 to 15 drop to their plain form by subtracting
// 8: 9 is written as 1, 15 as 7. With 16 colours 9 goes out unchanged. A colour that is still out
// of range, such as 16 of 8 or 3 of 2, writes nothing and gives false rather than an error.
TEST(TerminfoSink, BrightColoursFallBackOnAnEightColourTerminal) {
  const struct {
    std::uint32_t colors;
    std::uint32_t color;
    std::string expected;
    bool honoured;
  } cases[] = {
      {8, 9, "\x1b[31m", true},       {8, 15, "\x1b[37m", true}, {16, 9, "\x1b[39m", true},
      {8, 7, "\x1b[37m", true},       {8, 16, "", false},        {2, 3, "", false},
      {256, 200, "\x1b[3200m", true}, {0, 1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + " " + std::to_string(c.color));
    RecordingConsole console(std::nullopt);
    TerminfoSink sink(
        console,
        description_with({{"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}}, c.colors));
    const auto set = sink.set_foreground(c.color);
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, c.honoured);
    EXPECT_EQ(console.bytes(), c.expected);
  }
}

// Colours need setaf and setab both; with one missing the count is 0 in spite of the declared 8.
// The writer still asks for the reset after the text, and that needs only sgr0.
TEST(TerminfoSink, WithoutSetabNothingIsColouredButTheResetIsWritten) {
  RecordingConsole console(std::nullopt);
  TerminfoSink sink(console, description_with({{"setaf", "\x1b[3%p1%dm"}, {"sgr0", "\x1b[m"}}, 8));
  EXPECT_EQ(sink.color_count(), 0U);
  ConsoleWriter writer(sink, true);
  ASSERT_TRUE(writer.colored("ok", kGreen));
  EXPECT_EQ(console.bytes(), "ok\x1b[m");
}

TEST(TerminfoSink, WithoutColorsNothingIsColoured) {
  RecordingConsole console(std::nullopt);
  // The capabilities are plain letters, so using either by mistake would show up in the bytes.
  TerminfoSink sink(console, description_with({{"setaf", "A"}, {"setab", "B"}}, std::nullopt));
  EXPECT_EQ(sink.color_count(), 0U);
  const auto set = sink.set_foreground(kRed);
  ASSERT_TRUE(set);
  EXPECT_FALSE(*set);
  EXPECT_EQ(console.bytes(), "");
}

// The strings differ in what they print, so the output tells which capability was used. In the
// second case the sgr text prints 7 if its first parameter is set and 1 otherwise; the expected 1
// shows that a reset passes zero there. With none of the three present the reset writes nothing
// and gives false.
TEST(TerminfoSink, ResetUsesSgr0ThenSgrThenOp) {
  const struct {
    std::map<std::string, std::string, std::less<>> strings;
    std::string expected;
    bool honoured;
  } cases[] = {
      {{{"sgr0", "0"}, {"sgr", "1"}, {"op", "2"}}, "0", true},
      {{{"sgr", "%?%p1%t7%e1%;"}, {"op", "2"}}, "1", true},
      {{{"op", "\x1b[39;49m"}}, "\x1b[39;49m", true},
      {{{"setaf", "x"}}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RecordingConsole console(std::nullopt);
    TerminfoSink sink(console, description_with(c.strings, 8));
    const auto reset = sink.reset_color();
    ASSERT_TRUE(reset);
    EXPECT_EQ(*reset, c.honoured);
    EXPECT_EQ(console.bytes(), c.expected);
  }
}

TEST(TerminfoSink, AMalformedCapabilityIsAnInvalidDataError) {
  RecordingConsole console(std::nullopt);
  TerminfoSink sink(
      console,
      description_with({{"setaf", "\x1b[3%p1%zm"}, {"setab", "\x1b[4%p1%dm"}, {"sgr0", "A%;"}}, 8));
  const auto set = sink.set_foreground(kRed);
  ASSERT_FALSE(set);
  EXPECT_EQ(error_kind(set.error().code), "invalid data");
  EXPECT_TRUE(set.error().description.starts_with("invalid data")) << set.error().description;
  EXPECT_FALSE(sink.reset_color());
  // Both strings begin with ordinary text, "\x1b[3" and "A". None of it was written, so a
  // capability has to be expanded completely before its first byte goes out; otherwise a terminal
  // would be left with half a sequence.
  EXPECT_EQ(console.bytes(), "");
}

TEST(TerminfoSink, DelaysAreNotWrittenToTheTerminal) {
  RecordingConsole console(std::nullopt);
  TerminfoSink sink(console, description_with({{"sgr0", "\x1b[m\x0f$<2>"}}, std::nullopt));
  ASSERT_TRUE(sink.reset_color());
  EXPECT_EQ(console.bytes(), "\x1b[m\x0f");
  // A delay is a number, with or without a decimal part, that may be followed by * or /. Text that
  // merely looks similar, as on the next line, stays as it is.
  EXPECT_EQ(without_delays("a$<5>b$<1.5*/>c$<10/>d"), "abcd");
  EXPECT_EQ(without_delays("$<>$<x>$<5$5>"), "$<>$<x>$<5$5>");
}

// The environment of one choice, and a database folder of hand-made descriptions.
class SinkChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto seed = platform::os_random_u64();
    ASSERT_TRUE(seed.has_value());
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() / ("golden_terminfo_" + std::to_string(*seed));
    fs::create_directories(folder_);
    // Nothing of the machine's own database, unless a test says so.
    environment_["TERMINFO_DIRS"] = folder_text("empty");
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(folder_, ignored);
  }

  std::string folder_text(const std::string& name) const {
    return platform::path_text(folder_ / name);
  }
  void put(const std::string& relative, const std::string& bytes) {
    const fs::path path = folder_ / platform::path_from_text(relative);
    fs::create_directories(path.parent_path());
    // A failed assertion leaves only this helper; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(platform::write_file(path, bytes));
  }
  EnvironmentLookup environment() const {
    // The map is read at each call, so variables changed later are seen by a lookup made earlier.
    // The lookup holds a pointer to the fixture and must not outlive it. A variable set to "" is
    // found, unlike one that is absent.
    return [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment_.find(name);
      if (found == environment_.end()) return std::nullopt;
      return found->second;
    };
  }
  /// The name of the chosen description, or "console" for the attribute sink.
  std::string chosen() const {
    // The search is made anew on each call, so a test can change a variable or add a file and ask
    // again.
    const auto description = choose_term_description(term_search(environment()));
    return description ? description->names.front() : "console";
  }

  // The name goes into the file's contents, independent of the path the file is put under, so
  // chosen() can tell which of several files was read. The reset "\x1b[m" also differs from the
  // built-in description's "\x1b[0m".
  static std::string description_named(const std::string& name) {
    CompiledTerminfo file;
    file.names = name;
    file.number(test_support::kColorsPosition, 8);
    file.string(test_support::kSgr0Position, "\x1b[m")
        .string(test_support::kSetafPosition, "\x1b[3%p1%dm")
        .string(test_support::kSetabPosition, "\x1b[4%p1%dm");
    return file.bytes();
  }

  fs::path folder_;
  std::map<std::string, std::string> environment_;
};

TEST_F(SinkChoiceTest, WithoutTermTheConsoleIsUsedEvenUnderMintty) {
  environment_["MSYSCON"] = "mintty.exe";
  EXPECT_EQ(chosen(), "console");
  RecordingConsole console(std::nullopt);
  auto sink = open_console_sink(term_search(environment()), console, console);
  EXPECT_NE(dynamic_cast<ConsoleAttributeSink*>(&sink->chosen()), nullptr);
  ConsoleWriter writer(*sink, true);
  ASSERT_TRUE(writer.colored("ok", kGreen));
  // The attribute sink changes colour through apply(), so the bytes hold the text alone, without
  // escape sequences.
  EXPECT_EQ(console.bytes(), "ok");
}

TEST_F(SinkChoiceTest, ATermWithoutADescriptionUsesTheConsole) {
  environment_["TERM"] = "no-such-terminal";
  EXPECT_EQ(chosen(), "console");
}

TEST_F(SinkChoiceTest, MinttyGetsTheBuiltInDescription) {
  environment_["TERM"] = "xterm";
  environment_["MSYSCON"] = "mintty.exe";
  // No file describes xterm here, so the built-in description is taken, whose first name is
  // "cygwin".
  EXPECT_EQ(chosen(), "cygwin");
  RecordingConsole console(std::nullopt);
  auto sink = open_console_sink(term_search(environment()), console, console);
  ASSERT_NE(dynamic_cast<TerminfoSink*>(&sink->chosen()), nullptr);
  ConsoleWriter writer(*sink, true);
  ASSERT_TRUE(writer.colored("ok", kGreen));
  EXPECT_EQ(console.bytes(), "\x1b[32mok\x1b[0m");
}

TEST_F(SinkChoiceTest, OnlyTheExactMinttyNameCounts) {
  environment_["TERM"] = "xterm";
  // Different case, a missing extension, a trailing space and an empty value each fail the
  // comparison.
  for (const char* value : {"MINTTY.EXE", "mintty", "mintty.exe ", ""}) {
    SCOPED_TRACE(value);
    environment_["MSYSCON"] = value;
    EXPECT_EQ(chosen(), "console");
  }
}

TEST_F(SinkChoiceTest, FindsTheDescriptionByLetterAndByHexadecimalCode) {
  // 0x74 is the code of 't', the first character of the name. The hexadecimal form is put in place
  // alone first; once the letter form exists beside it, the letter form wins.
  put("db/74/test-term", description_named("by-hex"));
  environment_["TERM"] = "test-term";
  environment_["TERMINFO"] = folder_text("db");
  EXPECT_EQ(chosen(), "by-hex");
  put("db/t/test-term", description_named("by-letter"));
  EXPECT_EQ(chosen(), "by-letter");
  RecordingConsole console(std::nullopt);
  auto sink = open_console_sink(term_search(environment()), console, console);
  const auto* terminfo = dynamic_cast<TerminfoSink*>(&sink->chosen());
  ASSERT_NE(terminfo, nullptr);
  EXPECT_EQ(terminfo->color_count(), 8U);
}

TEST_F(SinkChoiceTest, TheDescriptionIsLookedForAtTheFirstColourAndTheConsoleReadAtOnce) {
  environment_["TERM"] = "test-term";
  environment_["TERMINFO"] = folder_text("db");
  RecordingConsole console(0x17);
  auto sink = open_console_sink(term_search(environment()), console, console);
  // Plain text must not trigger the search: at this point it would find no file, and the sink
  // would settle on the console before the description appears.
  ASSERT_TRUE(sink->write_all("plain "));
  // Neither the description nor the console's colours as they are later count: the first only
  // once a colour is asked for, the second as they were when the sink was made.
  put("db/t/test-term", description_named("later"));
  console.set_current(0x20);
  ConsoleWriter writer(*sink, true);
  ASSERT_TRUE(writer.colored("ok", kGreen));
  EXPECT_EQ(console.bytes(), "plain \x1b[32mok\x1b[m");
  EXPECT_NE(dynamic_cast<TerminfoSink*>(&sink->chosen()), nullptr);

  // Without a description the colours fall back on the console's of the sink's making.
  environment_["TERM"] = "no-such-terminal";
  RecordingConsole other(0x17);
  auto fallback = open_console_sink(term_search(environment()), other, other);
  other.set_current(0x20);
  ConsoleWriter other_writer(*fallback, true);
  ASSERT_TRUE(other_writer.colored("ok", kGreen));
  // The background comes from 0x17, so green gives 0x12 and the reset 0x17. Had the later 0x20
  // been read, the log would show 0x22 and 0x20.
  EXPECT_EQ(other.log(), "flush; attributes 0x12; write ok; flush; attributes 0x17; flush; ");
}

TEST_F(SinkChoiceTest, AByteThatStartsNoCharacterIsTheFirstCharacterOnItsOwn) {
  // 0xC3 would start a two-byte character, but 't' does not continue one: the first character is
  // the byte 0xC3 alone, never "\xC3t" read as the code 0xF4.
  const std::string term = "\xC3test";
  // A decoder that skipped the check of the second byte would compute (0x03 << 6) | 0x34 = 0xF4
  // from 0xC3 and 't', and would find this file.
  put("db/f4/" + term, description_named("misread"));
  environment_["TERM"] = term;
  environment_["TERMINFO"] = folder_text("db");
  put("db/c3/" + term, description_named("by-hex"));
  EXPECT_EQ(chosen(), "by-hex");
  put("db/\xC3/" + term, description_named("by-letter"));
  EXPECT_EQ(chosen(), "by-letter");
}

TEST_F(SinkChoiceTest, AnEarlierFolderWinsOverALaterOnesLetterForm) {
  // Folder texts hold no colon only on POSIX; Windows paths begin with a drive.
  if (platform::is_path_separator(':')) GTEST_SKIP() << "folder lists cannot hold drive letters";
  // The search finishes one folder, in both forms, before it moves to the next. The hexadecimal
  // form in the first therefore beats the letter form in the second, and the missing folder ahead
  // of them is passed over.
  put("first/74/test-term", description_named("first"));
  put("second/t/test-term", description_named("second"));
  environment_["TERM"] = "test-term";
  environment_["TERMINFO_DIRS"] =
      folder_text("missing") + ":" + folder_text("first") + ":" + folder_text("second");
  EXPECT_EQ(chosen(), "first");
}

TEST_F(SinkChoiceTest, TerminfoComesBeforeTheFolderList) {
  if (platform::is_path_separator(':')) GTEST_SKIP() << "folder lists cannot hold drive letters";
  put("first/t/test-term", description_named("first"));
  put("second/t/test-term", description_named("second"));
  environment_["TERM"] = "test-term";
  environment_["TERMINFO"] = folder_text("first");
  environment_["TERMINFO_DIRS"] = folder_text("second");
  EXPECT_EQ(chosen(), "first");
  // A TERMINFO folder that does not exist does not end the search; the folder list is tried next.
  environment_["TERMINFO"] = folder_text("missing");
  EXPECT_EQ(chosen(), "second");
}

TEST_F(SinkChoiceTest, TheFirstFileFoundIsTheOneReadEvenWhenItIsBroken) {
  put("db/t/test-term", "not a description");
  put("db/74/test-term", description_named("good"));
  environment_["TERM"] = "test-term";
  environment_["TERMINFO"] = folder_text("db");
  // The letter form is found first and cannot be parsed, and the good file under 74 is not tried
  // in its place. A broken description counts as none, so the choice falls to the console or, with
  // MSYSCON set, to the built-in description.
  EXPECT_EQ(chosen(), "console");
  environment_["MSYSCON"] = "mintty.exe";
  EXPECT_EQ(chosen(), "cygwin");
}

TEST_F(SinkChoiceTest, AFolderInPlaceOfTheFileIsNotRead) {
  // The last component is created as a folder too, so the path exists but is no file.
  fs::create_directories(folder_ / "db" / "t" / "test-term");
  environment_["TERM"] = "test-term";
  environment_["TERMINFO"] = folder_text("db");
  EXPECT_EQ(chosen(), "console");
}

TEST_F(SinkChoiceTest, NamesThatAreNotPlainNamesFindNothing) {
  put("db/t/test-term", description_named("good"));
  put("db/d/deep/x", description_named("reached through a slash"));
  put("db/t/test-term-x", description_named("other"));
  environment_["TERMINFO"] = folder_text("db");
  // Joined without a check, some of these would reach real files: "deep/x" leads to db/d/deep/x,
  // and "../db/t/test-term" begins with '.', so db/./../db/t/test-term ends at the good
  // description.
  std::vector<std::string> names = {"", ".", "..", "deep/x", "../db/t/test-term"};
  // Where the backslash is no separator it is an ordinary character of a name, so this case
  // applies only where it separates folders.
  if (platform::is_path_separator('\\')) names.push_back("deep\\x");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    environment_["TERM"] = name;
    EXPECT_EQ(chosen(), "console");
  }
}

TEST_F(SinkChoiceTest, TheFolderList) {
  const auto list = [this] {
    std::vector<std::string> texts;
    for (const fs::path& path : terminfo_directories(environment())) {
      texts.push_back(platform::path_text(path));
    }
    return texts;
  };
  // Expected paths go through the same conversion as the actual ones, so the comparison holds
  // whatever separator the platform writes.
  const auto native = [](const char* text) {
    return platform::path_text(platform::path_from_text(text));
  };
  // This also removes the TERMINFO_DIRS that SetUp() put in, which would replace the default
  // system folders.
  environment_.clear();
  environment_["HOME"] = "/home/user";
  EXPECT_EQ(list(), (std::vector<std::string>{
                        platform::path_text(platform::path_from_text("/home/user") / ".terminfo"),
                        native("/etc/terminfo"), native("/lib/terminfo"),
                        native("/usr/share/terminfo"), native("/boot/system/data/terminfo")}));
  environment_.erase("HOME");
  // USERPROFILE supplies the home folder when HOME is absent; with neither, the list starts at the
  // system folders.
  environment_["USERPROFILE"] = "/profile";
  EXPECT_EQ(list().front(),
            platform::path_text(platform::path_from_text("/profile") / ".terminfo"));
  environment_.erase("USERPROFILE");
  EXPECT_EQ(list().front(), native("/etc/terminfo"));
  environment_["TERMINFO"] = "/mine";
  // Splitting at the colons gives five parts: empty, /a, empty, /b, empty. Each empty part stands
  // for /usr/share/terminfo, and repeats are kept. With TERMINFO in front that makes six folders.
  environment_["TERMINFO_DIRS"] = ":/a::/b:";
  EXPECT_EQ(list(), (std::vector<std::string>{native("/mine"), native("/usr/share/terminfo"),
                                              native("/a"), native("/usr/share/terminfo"),
                                              native("/b"), native("/usr/share/terminfo")}));
}

}  // namespace
}  // namespace gz
