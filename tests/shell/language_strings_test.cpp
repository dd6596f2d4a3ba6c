/*
 * Tests how a language file is chosen from a user language identifier and how its texts are loaded
 * into LanguageStrings. ChooseLanguageFile is checked against a table. The fixture writes
 * German.txt into a simulated file system and loads it through the profile reader with
 * LoadLanguageStrings. Texts start null, are filled one key at a time through an allocator, and
 * are freed back to null.
 */
#include "shell/language_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_pc.h"

namespace vexa {
namespace {

constexpr char kPath[] = "C:\\Vexa\\language\\German.txt";

struct ChoiceCase {
  uint16_t langId;
  const char* file;
};

// Every identifier with a file of its own, and neighbours that have none.
const ChoiceCase kChoices[] = {
    {0x0804, "Chinese_s.txt"}, {0x1004, "Chinese_s.txt"}, {0x0404, "Chinese_t.txt"}, {0x0C04, "Chinese_t.txt"},
    {0x0411, "Japanese.txt"},  {0x0412, "Korean.txt"},    {0x040C, "French.txt"},    {0x080C, "French.txt"},
    {0x0C0C, "French.txt"},    {0x100C, "French.txt"},    {0x140C, "French.txt"},    {0x0407, "German.txt"},
    {0x0807, "German.txt"},    {0x0C07, "German.txt"},    {0x1007, "German.txt"},    {0x1407, "German.txt"},
    {0x0410, "Italian.txt"},   {0x0810, "Italian.txt"},   {0x0416, "Portuguese.txt"}, {0x0816, "Portuguese.txt"},
    {0x0419, "Russian.txt"},   {0x040A, "Spanish.txt"},   {0x080A, "Spanish.txt"},   {0x0C0A, "Spanish.txt"},
    {0x100A, "Spanish.txt"},   {0x140A, "Spanish.txt"},   {0x180A, "Spanish.txt"},   {0x1C0A, "Spanish.txt"},
    {0x200A, "Spanish.txt"},   {0x240A, "Spanish.txt"},   {0x280A, "Spanish.txt"},   {0x2C0A, "Spanish.txt"},
    {0x300A, "Spanish.txt"},   {0x340A, "Spanish.txt"},   {0x380A, "Spanish.txt"},   {0x3C0A, "Spanish.txt"},
    {0x400A, "Spanish.txt"},   {0x440A, "Spanish.txt"},   {0x480A, "Spanish.txt"},   {0x4C0A, "Spanish.txt"},
    {0x500A, "Spanish.txt"},   {0x0409, "English.txt"},   {0x0809, "English.txt"},   {0x1404, "English.txt"},
    {0x0004, "English.txt"},   {0x7C04, "English.txt"},   {0x0811, "English.txt"},   {0x0812, "English.txt"},
    {0x180C, "English.txt"},   {0x1807, "English.txt"},   {0x0C10, "English.txt"},   {0x0C16, "English.txt"},
    {0x0819, "English.txt"},   {0x540A, "English.txt"},   {0x000A, "English.txt"},   {0x0000, "English.txt"},
    {0xFFFF, "English.txt"},
};

// The whole identifier decides, not only its low byte. For example, 0x0C10 and 0x0C16 fall back to
// English although 0x0410, 0x0810, 0x0416 and 0x0816 have files.
TEST(ChooseLanguageFile, FollowsTheUsersLanguage) {
  for (const ChoiceCase& c : kChoices) {
    EXPECT_STREQ(ChooseLanguageFile(c.langId), c.file) << std::hex << "0x" << c.langId;
  }
}

class LanguageStringsTest : public testing::Test {
 protected:
  void WriteLanguageFile(const std::string& text) {
    ASSERT_TRUE(pc.files.WriteContents(kPath, {text.begin(), text.end()}));
  }
  std::string Text(LanguageText which) const {
    const char* text = strings.Text(which);
    // A null text reads as "<null>", so a missing text and an empty one compare differently.
    return text == nullptr ? "<null>" : text;
  }

  sim::SimPc pc;
  LanguageStrings strings;
};

TEST_F(LanguageStringsTest, WithoutTheFileEveryTextIsItsEnglishDefault) {
  for (size_t i = 0; i < kLanguageKeys.size(); ++i) EXPECT_EQ(strings.texts[i], nullptr) << "before loading";
  // Loading with no file present still returns 1 and fills every key with its English default.
  EXPECT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1);
  EXPECT_EQ(Text(LanguageText::kMirrorFull), "Full Screen Mirror");
  EXPECT_EQ(Text(LanguageText::kExit), "E&xit");
  EXPECT_EQ(Text(LanguageText::kAbout), "About...");
  EXPECT_EQ(Text(LanguageText::kShow), "Show...");
  EXPECT_EQ(Text(LanguageText::kHide), "Hide");
  EXPECT_EQ(Text(LanguageText::kMsgReboot), "The installation is completed,system will need reboot.");
  EXPECT_EQ(Text(LanguageText::kRebootNow), "Reboot Now");
  EXPECT_EQ(Text(LanguageText::kRebootLater), "Reboot Later");
  EXPECT_EQ(Text(LanguageText::kNewResolution), "1:1 Resolution");
  EXPECT_EQ(Text(LanguageText::kOrgResolution), "Original Resolution");
}

TEST_F(LanguageStringsTest, MissingKeyIsItsDefaultEmptyValueStaysEmpty) {
  // "about=" is present with an empty value, which stays empty, while hide and the other keys the
  // file lacks fall back to English.
  WriteLanguageFile("[OSD_STR]\r\nMirrorFull=Vollbild\r\nexit=&Beenden\r\nabout=\r\nshow=Zeigen\r\n");
  EXPECT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1);
  EXPECT_EQ(Text(LanguageText::kMirrorFull), "Vollbild");
  EXPECT_EQ(Text(LanguageText::kExit), "&Beenden");
  EXPECT_EQ(Text(LanguageText::kAbout), "");
  EXPECT_EQ(Text(LanguageText::kShow), "Zeigen");
  EXPECT_EQ(Text(LanguageText::kHide), "Hide");
  EXPECT_EQ(Text(LanguageText::kOrgResolution), "Original Resolution");
}

TEST_F(LanguageStringsTest, LongValueIsCutTo259Characters) {
  // The buffer holds 259 characters plus the terminator, so only the "a"s of the 262-character
  // value remain.
  const std::string longText = std::string(259, 'a') + "bcd";
  WriteLanguageFile("[OSD_STR]\r\nhide=" + longText + "\r\n");
  EXPECT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1);
  EXPECT_EQ(Text(LanguageText::kHide), longText.substr(0, 259));
}

TEST_F(LanguageStringsTest, RunningOutOfMemoryFailsAndKeepsTheTextsRead) {
  WriteLanguageFile("[OSD_STR]\r\nMirrorFull=Vollbild\r\nexit=&Beenden\r\n");
  int allocations = 0;
  // Each key takes one allocation, so the third call fails on the third key. The load returns 0,
  // keeps the first two texts and leaves the rest null.
  const TextAllocator runsOutAtTheThird = [&](size_t size) -> std::unique_ptr<char[]> {
    if (++allocations == 3) return nullptr;
    return AllocateText(size);
  };
  EXPECT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings, runsOutAtTheThird), 0);
  EXPECT_EQ(allocations, 3) << "no key is read after the failure";
  EXPECT_EQ(Text(LanguageText::kMirrorFull), "Vollbild");
  EXPECT_EQ(Text(LanguageText::kExit), "&Beenden");
  for (size_t i = 2; i < kLanguageKeys.size(); ++i) EXPECT_EQ(strings.texts[i], nullptr) << kLanguageKeys[i].key;
}

TEST_F(LanguageStringsTest, AFailedAllocationStoresNullOverTheOldText) {
  WriteLanguageFile("[OSD_STR]\r\nhide=Verbergen\r\n");
  ASSERT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1);
  // An allocator that always returns null; reading into a slot that holds "Verbergen" replaces it
  // with null and returns 0 rather than keeping the old text.
  const TextAllocator none = [](size_t) { return std::unique_ptr<char[]>(); };
  EXPECT_EQ(ReadProfileText(pc.profiles, kLanguageSection, "hide", "Hide", strings.texts[static_cast<size_t>(LanguageText::kHide)],
                            kPath, none),
            0);
  EXPECT_EQ(strings.Text(LanguageText::kHide), nullptr);
}

TEST_F(LanguageStringsTest, FreeingLeavesEveryTextNullAndMayBeRepeated) {
  ASSERT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1);
  // Freeing twice in a row is allowed, and the strings can be loaded again afterwards; with no
  // file written, exit reads as its default.
  FreeLanguageStrings(strings);
  for (size_t i = 0; i < kLanguageKeys.size(); ++i) EXPECT_EQ(strings.texts[i], nullptr);
  FreeLanguageStrings(strings);
  EXPECT_EQ(strings.Text(LanguageText::kExit), nullptr);
  EXPECT_EQ(LoadLanguageStrings(pc.profiles, kPath, strings), 1) << "and loaded again";
  EXPECT_EQ(Text(LanguageText::kExit), "E&xit");
}

}  // namespace
}  // namespace vexa
