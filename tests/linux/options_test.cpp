/*
 * Tests the Linux command line: ParseRegion reads a WxH+X+Y geometry, and ParseOptions turns the
 * argument list into Options, or returns nullopt with a message in its error string. The tables
 * fix the accepted forms, the defaults and the exact wording of each error.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa::linux_app {
namespace {

// Width and height run from 1 to 32767 and offsets from 0 to 32767; leading zeros are allowed, the
// separators must be a lowercase x and plus signs, and nothing may come before or after. A number
// too large for any integer is rejected. ScreenRegion lists the offset first: "640x480+1280+600"
// gives {1280, 600, 640, 480}.
TEST(Region, ParsesWidthHeightAndOffset) {
  struct Case {
    const char* text;
    std::optional<ScreenRegion> expected;
  };
  const std::vector<Case> cases = {
      {"800x480+0+0", ScreenRegion{0, 0, 800, 480}},
      {"640x480+1280+600", ScreenRegion{1280, 600, 640, 480}},
      {"1x1+32767+32767", ScreenRegion{32767, 32767, 1, 1}},
      {"0800x0480+010+0", ScreenRegion{10, 0, 800, 480}},
      {"800x480", std::nullopt},
      {"800x480+0", std::nullopt},
      {"800x480+0+0+0", std::nullopt},
      {"800x480-10+0", std::nullopt},
      {"800X480+0+0", std::nullopt},
      {"0x480+0+0", std::nullopt},
      {"800x0+0+0", std::nullopt},
      {"32768x1+0+0", std::nullopt},
      {"1x1+32768+0", std::nullopt},
      {"99999999999x1+0+0", std::nullopt},
      {"x480+0+0", std::nullopt},
      {"800x+0+0", std::nullopt},
      {"800x480++0", std::nullopt},
      {" 800x480+0+0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRegion(c.text), c.expected) << c.text;
}

// No arguments give an empty region, standing for the whole screen, 30 fps and JPEG, with every
// flag off.
TEST(Options, DefaultsAreTheWholeScreenAt30FpsInJpeg) {
  std::string error;
  const std::optional<Options> options = ParseOptions({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->fps, 30);
  EXPECT_TRUE(options->jpeg);
  EXPECT_TRUE(options->region.Empty());
  EXPECT_FALSE(options->list || options->help || options->printFps || options->wait || options->verbose);
}

// A value may come as the next argument or after '=', and a repeated option keeps its last value,
// as the final --format case shows.
TEST(Options, EachOptionSetsItsField) {
  struct Case {
    std::vector<std::string> arguments;
    std::function<bool(const Options&)> holds;
  };
  const std::vector<Case> cases = {
      {{"--fps", "60"}, [](const Options& o) { return o.fps == 60; }},
      {{"--fps=1"}, [](const Options& o) { return o.fps == 1; }},
      {{"--fps", "120"}, [](const Options& o) { return o.fps == 120; }},
      {{"--format", "yuv"}, [](const Options& o) { return !o.jpeg; }},
      {{"--format=jpeg"}, [](const Options& o) { return o.jpeg; }},
      {{"--region", "800x480+10+20"}, [](const Options& o) { return o.region == ScreenRegion{10, 20, 800, 480}; }},
      {{"--print-fps"}, [](const Options& o) { return o.printFps; }},
      {{"--list"}, [](const Options& o) { return o.list; }},
      {{"--wait"}, [](const Options& o) { return o.wait; }},
      {{"--verbose"}, [](const Options& o) { return o.verbose; }},
      {{"--help"}, [](const Options& o) { return o.help; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--format", "yuv", "--format", "jpeg"}, [](const Options& o) { return o.jpeg; }},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<Options> options = ParseOptions(c.arguments, error);
    // The failure message names the first argument and the parser's error.
    ASSERT_TRUE(options) << c.arguments[0] << ": " << error;
    EXPECT_TRUE(c.holds(*options)) << c.arguments[0];
  }
}

// Each message quotes the rejected value; a flag given "=value" is refused, and a word without
// dashes is reported as an unknown option.
TEST(Options, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"--fps", "0"}, "--fps must be a whole number from 1 to 120, not '0'"},
      {{"--fps", "121"}, "--fps must be a whole number from 1 to 120, not '121'"},
      {{"--fps", "2.5"}, "--fps must be a whole number from 1 to 120, not '2.5'"},
      {{"--fps"}, "--fps needs a value"},
      {{"--format", "png"}, "--format must be jpeg or yuv, not 'png'"},
      {{"--region", "800x480"}, "--region must be WxH+X+Y, for example 800x480+0+0, not '800x480'"},
      {{"--list=yes"}, "--list takes no value"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"stream"}, "unknown option 'stream'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseOptions(c.arguments, error)) << c.arguments[0];
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vexa::linux_app
