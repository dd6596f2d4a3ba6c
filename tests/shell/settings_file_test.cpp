/*
 * Checks how LoadSettings reads the settings file into AppSettings: which chip names count, how
 * each key's text becomes a number, what a missing or unknown chip does, and how much of a value
 * is read. ParseDecimal's digit-prefix rule is tested on its own as well.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/sim/sim_pc.h"

namespace vexa {

// Lets gtest print a settings value when an EXPECT_EQ fails, with the fields in aggregate order.
void PrintTo(const AppSettings& s, std::ostream* out) {
  *out << "{chip " << s.chipIndex << ", notYuv " << s.outputNotYuv << ", " << s.screenWidth << "x" << s.screenHeight
       << ", debug " << s.debugEnabled << ", outPicSum " << s.outPicSum << ", valid " << s.settingsValid << "}";
}

namespace {

// Only a key into the simulated file system; no real file is touched.
constexpr char kPath[] = "C:\\Vexa\\vexadisplay.ini";

struct SettingsCase {
  const char* name;
  const char* file;  // null: no file
  AppSettings expected;
};

// Fields in aggregate order: chip, output-not-YUV, width, height, debug, outPicSum, then the valid
// flag, which is 1 for every load that found a known chip.
AppSettings Valid(int32_t chip, int32_t notYuv, int32_t width, int32_t height, int32_t debug, uint32_t outPicSum) {
  return {chip, notYuv, width, height, debug, outPicSum, 1};
}

// From the table: a known chip name (CH_01, CH_03, CH_05 in any case, giving 0, 1, 2) is needed
// for any field to be set, else all stay 0, valid too. OutFmt gives 0 only for YUV in any case.
// Sizes take leading digits and wrap at 2^32, so 4294967297 gives 1. debug reads decimal and is on
// for any non-zero value, even one with zero low bits. outpicsum skips blanks, takes a sign,
// negates modulo 2^32 and gives 4294967295 past 32 bits.
const SettingsCase kCases[] = {
    {"no file", nullptr, {}},
    {"every key", "[Settings]\r\nChip=CH_05\r\nOutFmt=JPEG\r\nScreenWidth=800\r\nScreenHeight=480\r\ndebug=1\r\noutpicsum=2\r\n",
     Valid(2, 1, 800, 480, 1, 2)},
    {"chip name in lower case, the rest missing", "[Settings]\r\nChip=ch_03\r\n", Valid(1, 1, 0, 0, 0, 0)},
    {"section and keys in any case", "[SETTINGS]\r\nchip=Ch_01\r\nSCREENWIDTH=640\r\n", Valid(0, 1, 640, 0, 0, 0)},
    {"unknown chip leaves everything 0", "[Settings]\r\nChip=CH_02\r\nScreenWidth=800\r\nScreenHeight=480\r\ndebug=1\r\n", {}},
    {"empty chip", "[Settings]\r\nChip=\r\nScreenWidth=800\r\n", {}},
    {"no chip", "[Settings]\r\nScreenWidth=800\r\n", {}},
    {"chip in another section", "[Other]\r\nChip=CH_01\r\n", {}},
    {"chip name with more after it", "[Settings]\r\nChip=CH_011\r\n", {}},
    {"OutFmt yuv in lower case", "[Settings]\r\nChip=CH_01\r\nOutFmt=yuv\r\n", Valid(0, 0, 0, 0, 0, 0)},
    {"OutFmt other than YUV", "[Settings]\r\nChip=CH_01\r\nOutFmt=YUV422\r\n", Valid(0, 1, 0, 0, 0, 0)},
    {"digits followed by letters", "[Settings]\r\nChip=CH_01\r\nScreenWidth=800px\r\nScreenHeight=48O\r\n",
     Valid(0, 1, 800, 48, 0, 0)},
    {"sizes take no sign and skip no blank", "[Settings]\r\nChip=CH_01\r\nScreenWidth=-800\r\nScreenHeight=\" 480\"\r\n",
     Valid(0, 1, 0, 0, 0, 0)},
    {"sizes wrap at 2^32", "[Settings]\r\nChip=CH_01\r\nScreenWidth=4294967297\r\nScreenHeight=4294967776\r\n",
     Valid(0, 1, 1, 480, 0, 0)},
    {"debug in hexadecimal is off", "[Settings]\r\nChip=CH_01\r\ndebug=0x10\r\n", Valid(0, 1, 0, 0, 0, 0)},
    {"any non-zero debug is on", "[Settings]\r\nChip=CH_01\r\ndebug=7\r\n", Valid(0, 1, 0, 0, 1, 0)},
    {"debug whose low 32 bits are 0 is on", "[Settings]\r\nChip=CH_01\r\ndebug=4294967296\r\n", Valid(0, 1, 0, 0, 1, 0)},
    {"outpicsum of minus one", "[Settings]\r\nChip=CH_01\r\noutpicsum=-1\r\n", Valid(0, 1, 0, 0, 0, 4294967295u)},
    {"outpicsum with blanks and a plus", "[Settings]\r\nChip=CH_01\r\noutpicsum=\" \t+12x\"\r\n", Valid(0, 1, 0, 0, 0, 12)},
    {"outpicsum beyond 32 bits", "[Settings]\r\nChip=CH_01\r\noutpicsum=99999999999\r\n",
     Valid(0, 1, 0, 0, 0, 4294967295u)},
    {"negative outpicsum beyond 32 bits", "[Settings]\r\nChip=CH_01\r\noutpicsum=-4294967296\r\n",
     Valid(0, 1, 0, 0, 0, 4294967295u)},
    {"outpicsum of minus 2^32 - 1", "[Settings]\r\nChip=CH_01\r\noutpicsum=-4294967295\r\n", Valid(0, 1, 0, 0, 0, 1)},
};

TEST(LoadSettings, ParsesEveryKeyAsTabled) {
  for (const SettingsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    sim::SimPc pc;
    if (c.file != nullptr) {
      const std::string text = c.file;
      ASSERT_TRUE(pc.files.WriteContents(kPath, {text.begin(), text.end()}));
    }
    // Whatever an earlier load left is gone.
    AppSettings settings{9, 9, 9, 9, 9, 9, 9};
    // The settings start filled with 9s, so every field, the valid flag included, must be written
    // even when there is no file.
    LoadSettings({pc.profiles, pc.environment}, kPath, settings);
    EXPECT_EQ(settings, c.expected);
  }
}

TEST(LoadSettings, CountsOnly259CharactersOfAValue) {
  sim::SimPc pc;
  // 258 zeros and then 12 make a 260-character value; keeping 259 leaves the zeros and a 1, which
  // reads as 1.
  const std::string text = "[Settings]\r\nChip=CH_01\r\nScreenWidth=" + std::string(258, '0') + "12\r\n";
  ASSERT_TRUE(pc.files.WriteContents(kPath, {text.begin(), text.end()}));
  AppSettings settings;
  LoadSettings({pc.profiles, pc.environment}, kPath, settings);
  EXPECT_EQ(settings.screenWidth, 1) << "the 260th character is cut";
}

TEST(ParseDecimal, TakesTheLongestDigitPrefix) {
  // Leading zeros are simply digits; 4294967296 wraps to 0, like the sizes in the table.
  EXPECT_EQ(ParseDecimal(""), 0u);
  EXPECT_EQ(ParseDecimal("x12"), 0u);
  EXPECT_EQ(ParseDecimal("0012a3"), 12u);
  EXPECT_EQ(ParseDecimal("4294967295"), 4294967295u);
  EXPECT_EQ(ParseDecimal("4294967296"), 0u);
}

}  // namespace
}  // namespace vexa
