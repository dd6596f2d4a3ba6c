// The language files as delivered: each holds every key in its language's
// ANSI code page, decodes cleanly with it, and keeps the menu's mnemonic.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"
#include "shell/language_strings.h"
#include "shell/profile_value.h"

namespace vexa {
namespace {

// An inclusive range of Unicode code points, from first to last.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Where each file's non-ASCII characters belong, besides common punctuation.
const std::vector<CodePointRange> kLatin = {{0xC0, 0xFF}};
const std::vector<CodePointRange> kCyrillic = {{0x0400, 0x04FF}};
// Chinese and Japanese share two ranges and differ in how far the first one reaches; Korean shares
// only the first range and adds a range of its own.
const std::vector<CodePointRange> kChinese = {{0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF}};
const std::vector<CodePointRange> kJapanese = {{0x3000, 0x30FF}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF}};
const std::vector<CodePointRange> kKorean = {{0x3000, 0x303F}, {0xAC00, 0xD7A3}};

// Pairs a delivered file with the iconv code-page name used to decode it and the ranges its
// non-ASCII characters must fall in. script is a reference, so the range tables it names must
// outlive kFiles.
struct LanguageFile {
  const char* name;
  const char* codePage;
  const std::vector<CodePointRange>& script;
};

// English.txt is absent here because it holds the defaults and is checked on its own.
const LanguageFile kFiles[] = {
    {"Chinese_s.txt", "CP936", kChinese}, {"Chinese_t.txt", "CP950", kChinese},   {"Japanese.txt", "CP932", kJapanese},
    {"Korean.txt", "CP949", kKorean},     {"French.txt", "CP1252", kLatin},       {"German.txt", "CP1252", kLatin},
    {"Italian.txt", "CP1252", kLatin},    {"Portuguese.txt", "CP1252", kLatin},   {"Russian.txt", "CP1251", kCyrillic},
    {"Spanish.txt", "CP1252", kLatin},
};

// Reads the whole file as raw bytes; a file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Strict decoding: false on any byte sequence the code page does not define.
bool Decode(const std::string& bytes, const char* codePage, std::u32string& text) {
  iconv_t converter = iconv_open("UTF-32LE", codePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Each input byte yields at most one code point of four UTF-32 bytes, so four output bytes per
  // input byte, plus four, are always enough.
  std::vector<char> out(bytes.size() * 4 + 4);
  // iconv takes a non-const input pointer, so the bytes are copied first.
  std::string in = bytes;
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  // An error or any unconsumed input, such as an incomplete sequence at the end, counts as a
  // failed decode.
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  text.clear();
  // Reassembles each little-endian four-byte group into a code point; the top byte is widened to
  // unsigned before the shift so bit 31 does not land in a signed int.
  for (const char* p = out.data(); p < outPtr; p += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    text.push_back(static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
  }
  return true;
}

bool InScript(char32_t c, const std::vector<CodePointRange>& script) {
  for (const CodePointRange& range : script) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

class LanguageFilesTest : public testing::Test {
 protected:
  // Every key through the simulated profile reader; "<missing>" for a key the file lacks.
  std::vector<std::string> Texts(const std::string& name) {
    // The delivered file's bytes are copied into the simulated file system so the simulated
    // profile reader parses them, and each key's text is read back up to its terminator.
    const std::string bytes = ReadFile(std::string(VEXA_LANGUAGE_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    const std::string path = "C:\\Vexa\\language\\" + name;
    EXPECT_TRUE(pc.files.WriteContents(path, {bytes.begin(), bytes.end()}));
    std::vector<std::string> texts;
    for (const LanguageKey& key : kLanguageKeys) {
      char buffer[kProfileTextSize];
      pc.profiles.ReadString(kLanguageSection, key.key, "<missing>", buffer, sizeof buffer, path.c_str());
      texts.emplace_back(buffer);
    }
    return texts;
  }

  sim::SimPc pc;
};

TEST_F(LanguageFilesTest, EnglishHoldsTheDefaults) {
  const std::vector<std::string> texts = Texts("English.txt");
  for (size_t i = 0; i < kLanguageKeys.size(); ++i) EXPECT_EQ(texts[i], kLanguageKeys[i].defaultText);
}

TEST_F(LanguageFilesTest, EachTranslationIsCompleteInItsCodePage) {
  for (const LanguageFile& file : kFiles) {
    SCOPED_TRACE(file.name);
    const std::vector<std::string> texts = Texts(file.name);
    bool anyOfItsScript = false;
    for (size_t i = 0; i < kLanguageKeys.size(); ++i) {
      SCOPED_TRACE(kLanguageKeys[i].key);
      const std::string english = kLanguageKeys[i].defaultText;
      ASSERT_NE(texts[i], "<missing>");
      EXPECT_FALSE(texts[i].empty());
      EXPECT_NE(texts[i], english) << "left in English";
      const size_t mnemonic = texts[i].find('&');
      // A text carries an ampersand exactly when its English default does, so menu mnemonics
      // survive translation; there must be only one, and it must not be the last character.
      EXPECT_EQ(mnemonic != std::string::npos, english.find('&') != std::string::npos);
      if (mnemonic != std::string::npos) {
        EXPECT_EQ(texts[i].find('&', mnemonic + 1), std::string::npos) << "one mnemonic";
        EXPECT_LT(mnemonic + 1, texts[i].size()) << "marks a letter";
      }
      std::u32string decoded;
      ASSERT_TRUE(Decode(texts[i], file.codePage, decoded)) << "not " << file.codePage;
      for (char32_t c : decoded) {
        // ASCII may appear anywhere, but every higher code point must lie in the file's script,
        // and at least one must appear somewhere in the file.
        if (c < 0x80) continue;
        EXPECT_TRUE(InScript(c, file.script)) << "U+" << std::hex << static_cast<uint32_t>(c);
        anyOfItsScript = true;
      }
    }
    EXPECT_TRUE(anyOfItsScript);
  }
}

std::vector<std::string> DeliveredNames() {
  std::vector<std::string> names = {"English.txt"};
  for (const LanguageFile& file : kFiles) names.emplace_back(file.name);
  return names;
}

TEST_F(LanguageFilesTest, EveryLanguageIdentifierNamesADeliveredFile) {
  const std::vector<std::string> delivered = DeliveredNames();
  std::set<std::string> chosen;
  // All 65536 identifiers are tried, and the set of names chosen must equal the delivered set
  // exactly: no identifier names a missing file, and every delivered file is reachable.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) chosen.insert(ChooseLanguageFile(static_cast<uint16_t>(id)));
  EXPECT_EQ(chosen, std::set<std::string>(delivered.begin(), delivered.end()));
}

TEST_F(LanguageFilesTest, LinesEndInCrLf) {
  for (const std::string& name : DeliveredNames()) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(std::string(VEXA_LANGUAGE_DIR) + "/" + name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    // Every LF must follow a CR and every CR must precede an LF, so a bare line ending of either
    // kind fails.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at " << i;
      } else if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vexa
