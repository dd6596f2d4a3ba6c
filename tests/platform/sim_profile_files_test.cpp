/*
 * Tests the simulated profile reader against the text-buffer rules of the Windows profile string
 * read. Values and defaults are cut to fit the caller's buffer with room for the terminator, and
 * trailing blanks are dropped from the default. A missing file or key gives the default. The file
 * is found whatever its separators and case. The fixture wraps every read with a guard byte to
 * catch writes past the buffer and keeps the reader's return value in returned.
 */
#include "platform/sim/sim_profile_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/profile_text_cases.h"

namespace vexa::sim {
namespace {

using test::kProfileCaseDefault;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SimProfileFilesTest : public testing::Test {
 protected:
  std::string Read(const char* section, const char* key, const char* defaultText, uint32_t size,
                   const char* path = "C:\\work\\a.ini") {
    // One byte past the stated size is filled with '#'; if it is still there after the read,
    // nothing was written beyond the buffer the reader was told about.
    std::vector<char> buffer(size + 1, '#');
    returned = profiles.ReadString(section, key, defaultText, buffer.data(), size, path);
    EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
    // With a zero size the reader has no room even for a terminator, so the buffer is not read as
    // text.
    if (size == 0) return {};
    const std::string text(buffer.data());
    EXPECT_LT(text.size(), size);
    return text;
  }

  SimFileSystem files;
  SimProfileFiles profiles{files};
  uint32_t returned = 0;
};

TEST_F(SimProfileFilesTest, ReadsProfileTextAsWindowsDoes) {
  for (const test::ProfileTextCase& c : test::kProfileTextCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files.WriteContents("C:\\work\\a.ini", Bytes(c.text)));
    EXPECT_EQ(Read(c.section, c.key, kProfileCaseDefault, 260), c.expected);
    EXPECT_EQ(returned, std::string(c.expected).size());
  }
}

TEST_F(SimProfileFilesTest, CutsValueAndDefaultToTheBuffer) {
  ASSERT_TRUE(files.WriteContents("C:\\work\\a.ini", Bytes("[S]\r\nk=abcdef\r\n")));
  // A 4-byte buffer holds 3 characters plus the terminator, so "abcdef" comes back as "abc" with a
  // returned length of 3; a 1-byte buffer leaves room only for the terminator.
  EXPECT_EQ(Read("S", "k", "", 4), "abc");
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(Read("S", "k", "", 7), "abcdef");
  EXPECT_EQ(Read("S", "k", "", 1), "");
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(Read("S", "k", "", 0), "");
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(Read("S", "missing", "default", 5), "defa");
  EXPECT_EQ(returned, 4u);
}

TEST_F(SimProfileFilesTest, DefaultLosesTrailingSpacesAndNullReadsAsEmpty) {
  ASSERT_TRUE(files.WriteContents("C:\\work\\a.ini", Bytes("[S]\r\n")));
  EXPECT_EQ(Read("S", "k", " dflt \t  ", 260), " dflt \t");
  EXPECT_EQ(Read("S", "k", nullptr, 260), "");
}

TEST_F(SimProfileFilesTest, MissingFileGivesTheDefault) {
  EXPECT_EQ(Read("S", "k", "JPEG", 260, "C:\\nowhere.ini"), "JPEG");
  EXPECT_FALSE(files.Exists("C:\\nowhere.ini")) << "reading creates no file";
}

TEST_F(SimProfileFilesTest, FindsTheFileWhateverItsSeparatorsAndCase) {
  ASSERT_TRUE(files.WriteContents("C:\\vexadisplay.ini", Bytes("[Settings]\r\nChip=CH_01\r\n")));
  EXPECT_EQ(Read("Settings", "Chip", "", 260, "C:\\\\vexadisplay.ini"), "CH_01");
  EXPECT_EQ(Read("Settings", "Chip", "", 260, "c:/VEXADISPLAY.INI"), "CH_01");
}

}  // namespace
}  // namespace vexa::sim
