// Tests of the report that names the descendants a sweep stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/descendants_report.hpp"

namespace gz::platform {
namespace {

// Pins the exact text of the report on stopped processes, first one command line as
// stopped_command writes it, then the whole message from stopped_report.
TEST(DescendantsReportTest, CommandLinesAreShellWordsOrTheNameInBrackets) {
  EXPECT_EQ(stopped_command({"/p/zib", "setup", "recvr"}, false, "zib"), "/p/zib setup recvr");
  // Non-ASCII text stays readable inside plain quotes, a control character needs the $'...' form,
  // and an empty argument becomes '' so that it still shows.
  EXPECT_EQ(stopped_command({"/my tools/zib", "it's", "caf\xC3\xA9", "a\nb", ""}, false, "zib"),
            "'/my tools/zib' 'it'\\''s' 'caf\xC3\xA9' $'a\\x0ab' ''");
  EXPECT_EQ(stopped_command({"/p/zib", "arg"}, true, "zib"), "/p/zib arg...");
  EXPECT_EQ(stopped_command({}, false, "zib (ending)"), "[zib (ending)]");
  // The three dots count towards the limit, so the result is exactly kMaxCommandBytes long.
  const std::string longest = stopped_command({std::string(600, 'x')}, false, "x");
  EXPECT_EQ(longest, std::string(kMaxCommandBytes - 3, 'x') + "...");
}

TEST(DescendantsReportTest, NamesEachThenCountsTheRest) {
  EXPECT_EQ(stopped_report(1, {{48151, "/p/zib setup recvr"}}),
            "stopped 1 process that outlived its tool:\n"
            "  pid 48151: /p/zib setup recvr\n");
  // Five stopped with two named leaves "3 more".
  EXPECT_EQ(stopped_report(5, {{7, "a"}, {8, "[b]"}}),
            "stopped 5 processes that outlived their tools:\n"
            "  pid 7: a\n"
            "  pid 8: [b]\n"
            "  and 3 more\n");
}

}  // namespace
}  // namespace gz::platform
