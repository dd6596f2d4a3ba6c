/*
 * Exercises the configuration load, which reads the settings file and the user's language file
 * from the working directory into AppSettings and LanguageStrings. It runs on a simulated PC whose
 * environment and files each test fills in first. workDir starts as "stale", so each test shows
 * whether the load overwrote it. The cases cover a full load, absent files, a drive-root
 * directory, and directories too long for the paths built from them.
 */
#include "shell/configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_pc.h"

namespace vexa {
namespace {

class ConfigurationTest : public testing::Test {
 protected:
  void Write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(pc.files.WriteContents(path, {text.begin(), text.end()}));
  }
  int Load() { return LoadConfiguration({pc.profiles, pc.environment}, workDir, settings, strings); }

  sim::SimPc pc;
  std::string workDir = "stale";
  AppSettings settings;
  LanguageStrings strings;
};

TEST_F(ConfigurationTest, ReadsSettingsAndTheUsersLanguageFromTheWorkingDirectory) {
  pc.environment.currentDirectory = "D:\\Apps\\Vexa";
  pc.environment.userLangId = 0x0407;
  Write("D:\\Apps\\Vexa\\vexadisplay.ini", "[Settings]\r\nChip=CH_03\r\nScreenWidth=320\r\nScreenHeight=240\r\n");
  Write("D:\\Apps\\Vexa\\language\\German.txt", "[OSD_STR]\r\nexit=&Beenden\r\n");
  Write("D:\\Apps\\Vexa\\language\\English.txt", "[OSD_STR]\r\nexit=Leave\r\n");
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(workDir, "D:\\Apps\\Vexa");
  EXPECT_EQ(settings, (AppSettings{1, 1, 320, 240, 0, 0, 1}));
  // The user's language is 0x0407, so German.txt is the file read. Its exit text replaces the
  // default, and hide, which it lacks, keeps the English default even though English.txt also
  // exists.
  EXPECT_STREQ(strings.Text(LanguageText::kExit), "&Beenden");
  EXPECT_STREQ(strings.Text(LanguageText::kHide), "Hide");
}

TEST_F(ConfigurationTest, MissingFilesGiveInvalidSettingsAndEnglishTexts) {
  pc.environment.userLangId = 0x0411;
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(settings, AppSettings{});
  EXPECT_STREQ(strings.Text(LanguageText::kExit), "E&xit");
}

TEST_F(ConfigurationTest, AtADriveRootTheDoubledSeparatorStillFindsTheFiles) {
  pc.environment.currentDirectory = "C:\\";
  // BuildPath joins "C:\" and the file name with a doubled separator, yet the profile reader still
  // finds the file written at the single-separator path.
  Write("C:\\vexadisplay.ini", "[Settings]\r\nChip=CH_05\r\n");
  Write("C:\\language\\English.txt", "[OSD_STR]\r\nhide=Away\r\n");
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(workDir, "C:\\");
  EXPECT_EQ(settings.chipIndex, 2);
  EXPECT_EQ(settings.settingsValid, 1);
  EXPECT_STREQ(strings.Text(LanguageText::kHide), "Away");
}

TEST_F(ConfigurationTest, AnUnreadableWorkingDirectoryFailsTheLoad) {
  pc.environment.currentDirectory = "C:\\" + std::string(260, 'd');
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(workDir, "");
  // A 263-character directory is too long to be read, so the load returns 0, workDir is left empty
  // and no language text is allocated.
  EXPECT_EQ(strings.Text(LanguageText::kExit), nullptr);
}

// A 256-character directory leaves room for the settings path but not for
// "\language\Portuguese.txt": the load fails rather than read a cut path.
TEST_F(ConfigurationTest, ALanguagePathThatDoesNotFitFailsTheLoad) {
  const std::string dir = "C:\\" + std::string(253, 'd');
  pc.environment.currentDirectory = dir;
  pc.environment.userLangId = 0x0416;
  Write(dir + "\\vexadisplay.ini", "[Settings]\r\nChip=CH_01\r\n");
  const std::string languagePath = dir + "\\language\\Portuguese.txt";
  // The language file exists only at the cut path, so a load that truncated the path instead of
  // failing would find it and succeed.
  Write(languagePath.substr(0, kWorkPathSize - 1), "[OSD_STR]\r\nexit=Cut\r\n");
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(settings.settingsValid, 1) << "the settings come first";
  EXPECT_EQ(strings.Text(LanguageText::kExit), nullptr);
}

TEST(BuildPath, JoinsWithBackslashesUpTo279Characters) {
  EXPECT_EQ(BuildPath("C:\\Vexa", {"language", "English.txt"}), "C:\\Vexa\\language\\English.txt");
  EXPECT_EQ(BuildPath("C:\\", {"vexadisplay.ini"}), "C:\\\\vexadisplay.ini");
  // 263 directory characters, the joining backslash and the 15-character file name make exactly
  // 279; one more directory character makes BuildPath return no path.
  const std::string dir(279 - 16, 'd');
  EXPECT_EQ(BuildPath(dir, {"vexadisplay.ini"})->size(), 279u);
  EXPECT_EQ(BuildPath(dir + "d", {"vexadisplay.ini"}), std::nullopt);
}

}  // namespace
}  // namespace vexa
