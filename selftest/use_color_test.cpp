// Tests of whether the console reports colour: the rule, NO_COLOR, and a terminal told by its
// pipe's name.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.hpp"
#include "runner/console/use_color.hpp"

namespace gz {
namespace {

// Checks the colour decision and the recognition of a terminal by its pipe name. The four-argument
// use_color receives mode, capture, terminal and NO_COLOR as plain values, so its rule is tested
// without a console. The overload taking RunOptions is asked only questions whose answer does not
// depend on where the tests run. Pipe names are judged as strings, and no pipe is opened.
TEST(UseColor, FollowsTheColorModeAndForAutoTheCaptureAndTheTerminal) {
  const struct {
    ColorMode mode;
    bool no_capture;
    bool terminal;
    bool expected;
  } cases[] = {
      {ColorMode::Always, false, false, true}, {ColorMode::Always, true, false, true},
      {ColorMode::Never, false, true, false},  {ColorMode::Auto, false, true, true},
      {ColorMode::Auto, true, true, false},    {ColorMode::Auto, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.no_capture) +
                 " " + std::to_string(c.terminal));
    EXPECT_EQ(use_color(c.mode, c.no_capture, c.terminal, false), c.expected);
  }
}

TEST(UseColor, ExplicitModesNeedNoTerminal) {
  RunOptions options;
  options.color = ColorMode::Always;
  EXPECT_TRUE(use_color(options));
  options.color = ColorMode::Never;
  EXPECT_FALSE(use_color(options));
  // Automatic mode is paired with no_capture, which settles the answer as no; alone it would
  // depend on the terminal and the environment.
  options.color = ColorMode::Auto;
  options.no_capture = true;
  EXPECT_FALSE(use_color(options));
}

TEST(UseColor, NoColorTurnsOffOnlyAutomaticColour) {
  EXPECT_FALSE(use_color(ColorMode::Auto, false, true, true));
  EXPECT_TRUE(use_color(ColorMode::Auto, false, true, false));
  EXPECT_TRUE(use_color(ColorMode::Always, false, false, true));
  EXPECT_FALSE(use_color(ColorMode::Never, false, true, false));
}

TEST(MsysPseudoTerminal, IsToldByThePipesName) {
  const struct {
    std::u16string name;
    bool terminal;
  } cases[] = {
      {u"\\msys-1888ae32e00d56aa-pty0-from-master", true},
      {u"\\Device\\NamedPipe\\cygwin-e022582115c10879-pty3-to-master", true},
      {u"msys-1888ae32e00d56aa-pty0-to-master", true},
      {u"\\msys-1888ae32e00d56aa-pipe-0x1", false},
      {u"\\MSYS-1888ae32e00d56aa-pty0-from-master", false},
      {u"\\msys-1888ae32e00d56aa-pty0\\other-pipe", false},
      {u"\\x-msys-1-pty0", false},
      {u"", false},
      {u"\\" + std::u16string(250, u'a') + u"msys-1-pty", false},
      {u"\\msys-1-pty" + std::u16string(249, u'a'), true},
      {u"\\msys-1-pty" + std::u16string(250, u'a'), false},
  };
  // Only the part after the last backslash counts, and it must begin with the prefix in lower
  // case. The last two names probe the length limit: 11 + 249 = 260 characters are accepted, 261
  // are not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(platform::is_msys_pty_pipe_name(c.name), c.terminal);
  }
}

}  // namespace
}  // namespace gz
