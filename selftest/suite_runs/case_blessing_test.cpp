// Blessing case files through the real executable: one run that converges, the file that
// GOLDEN_ACTUAL_DIR gets, line ends and white space of what is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "selftest/support/fake_suite.hpp"
#include "selftest/support/recorded_tool_test.hpp"
#include "selftest/support/suite_run.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::SuiteRun;
using selftest::write_bytes;

// Each test writes a case file, sets the fake tool's answers and runs the suite executable on that
// one case. It then compares the exit status and the bytes of the files, so a line end or space
// that changes is seen.
class CaseBlessingTest : public selftest::RecordedToolTest {
 protected:
  fs::path cases() const { return scratch() / "cases"; }
  // The file's name without `.case` must be the name later given to run_case, which selects the
  // test `golden_` + name.
  fs::path write_case(const std::string& name, const std::string& text) {
    fs::create_directories(cases());
    write_bytes(cases() / (name + ".case"), text);
    return cases() / (name + ".case");
  }
  // `more` is a copy, so GOLDEN_CASES joins the caller's settings without changing them.
  SuiteRun run_case(const std::string& name, Environment more = {}) {
    more.emplace_back("GOLDEN_CASES", cases().string());
    return selftest::run_scratch_suite({"--exact", "golden_" + name}, more);
  }
  // The fake tool's answers for the three steps.
  void three_answers() {
    set("FAKE_ZIB_STDOUT_LIST", R"(one\ntwo\n)");
    set("FAKE_ZIB_EXIT_LIST", "0");
    set("FAKE_ZIB_STDERR_SETUP", R"(READY:x\n)");
    set("FAKE_ZIB_EXIT_SETUP", "0");
    set("FAKE_ZIB_STDOUT_STOP", R"(stopped\n\nall\n)");
    set("FAKE_ZIB_EXIT_STOP", "3");
  }
};

// Against three_answers, step 1 expects `three` for `two`, step 2 expects the wrong marker and
// exit 1 for 0, and step 3 gives no exit code though the tool ends with 3.
constexpr std::string_view kThreeWrong =
    "Three steps, each wrong.\n"
    "\n"
    "  $ zib list\n"
    "  stdout:\n"
    "    one\n"
    "    three\n"
    "  exit 0\n"
    "\n"
    "  $ zib setup x\n"
    "  stderr:\n"
    "    READY:y\n"
    "  exit 1\n"
    "\n"
    "  $ zib stop --all\n"
    "  stdout has:\n"
    "    stopped\n";

// The `stdout has:` block stays because its line still holds, and the full output is added below
// it. The empty output line becomes the indent plus ` (esc)`, and a bare `stderr:` stands for an
// empty stream.
constexpr std::string_view kThreeBlessed =
    "Three steps, each wrong.\n"
    "\n"
    "  $ zib list\n"
    "  stdout:\n"
    "    one\n"
    "    two\n"
    "  exit 0\n"
    "\n"
    "  $ zib setup x\n"
    "  stderr:\n"
    "    READY:x\n"
    "  exit 0\n"
    "\n"
    "  $ zib stop --all\n"
    "  stdout has:\n"
    "    stopped\n"
    "  stdout:\n"
    "    stopped\n"
    "     (esc)\n"
    "    all\n"
    "  stderr:\n"
    "  exit 3\n";

TEST_F(CaseBlessingTest, OneBlessingRunFixesEveryStepAndTheActualFileHasItsBytes) {
  three_answers();
  const fs::path file = write_case("three", std::string(kThreeWrong));
  const fs::path actual = scratch() / "actual";
  // Without GOLDEN_BLESS the run still fails, and the corrected text goes to the actual folder
  // under the case file's own name.
  const SuiteRun failed = run_case("three", {{"GOLDEN_ACTUAL_DIR", actual.string()}});
  EXPECT_EQ(failed.status, 101);
  // The report is the first failed step's; the file is untouched.
  EXPECT_NE(failed.out.find("step 1 of 3 failed"), std::string::npos) << failed.out;
  EXPECT_EQ(read_bytes(file), kThreeWrong);
  // All three steps are corrected here although the report names only the first, so the later
  // steps must have run too.
  EXPECT_EQ(read_bytes(actual / "three.case"), kThreeBlessed);

  const SuiteRun blessing = run_case("three", {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(blessing.status, 0) << blessing.out;
  EXPECT_EQ(read_bytes(file), kThreeBlessed);
  // A run without blessing shows that the text just written reads back as a match.
  const SuiteRun plain = run_case("three");
  EXPECT_EQ(plain.status, 0) << plain.out;
}

TEST_F(CaseBlessingTest, ABlessedFileKeepsItsCrlfAndEndsNoLineWithWhiteSpace) {
  set("FAKE_ZIB_STDOUT_LIST", R"(a \n\nb\t\n\nend\n)");
  const std::string old_form =
      "An old empty line of four spaces reads, and is written anew.\r\n"
      "\r\n"
      "  $ zib list\r\n"
      "  stdout:\r\n"
      "    a \r\n"
      "    \r\n"
      "    c\r\n"
      "  exit 0\r\n";
  const fs::path file = write_case("crlf", old_form);
  const SuiteRun blessing = run_case("crlf", {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(blessing.status, 0) << blessing.out;
  const std::string blessed = read_bytes(file);
  // `a ` is written as `a ` plus ` (esc)`, and the tab after `b` as `\t`, so the mark ends the
  // line instead of white space. `end` needs no mark.
  EXPECT_EQ(blessed,
            "An old empty line of four spaces reads, and is written anew.\r\n"
            "\r\n"
            "  $ zib list\r\n"
            "  stdout:\r\n"
            "    a  (esc)\r\n"
            "     (esc)\r\n"
            "    b\\t (esc)\r\n"
            "     (esc)\r\n"
            "    end\r\n"
            "  exit 0\r\n");
  // Looks at the byte before each CRLF; `end == 0` keeps `end - 1` from wrapping when the text
  // opens with one.
  for (std::size_t end = blessed.find("\r\n"); end != std::string::npos;
       end = blessed.find("\r\n", end + 1)) {
    ASSERT_TRUE(end == 0 || (blessed[end - 1] != ' ' && blessed[end - 1] != '\t'))
        << "white space at the end of a line: " << blessed.substr(0, end);
  }
  const SuiteRun plain = run_case("crlf");
  EXPECT_EQ(plain.status, 0) << plain.out;
}

// Inside a "..." region, a line that changed is paired with the output line most like it, so
// that the blessed file still checks the line that changed.
TEST_F(CaseBlessingTest, BlessingPairsAChangedLineInsideARegionWithTheLineMostLikeIt) {
  set("FAKE_ZIB_STDOUT_LIST", R"(setup ID\nfirst\nshow that text\nlast\n)");
  // The output has four lines and none is `show this text`. `show that text` differs from it by
  // one word, while `first` and `last` are left to the `...` lines.
  const fs::path file = write_case("region",
                                   "  $ zib list\n"
                                   "  stdout:\n"
                                   "    ...\n"
                                   "    show this text\n"
                                   "    ...\n"
                                   "  exit 0\n");
  const SuiteRun blessing = run_case("region", {{"GOLDEN_BLESS", "1"}});
  EXPECT_EQ(blessing.status, 0) << blessing.out;
  EXPECT_EQ(read_bytes(file),
            "  $ zib list\n"
            "  stdout:\n"
            "    ...\n"
            "    show that text\n"
            "    ...\n"
            "  exit 0\n");
}

}  // namespace
}  // namespace gz::golden
