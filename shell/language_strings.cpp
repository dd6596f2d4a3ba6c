/*
 * Maps a language identifier to a file name through a table, and copies every text of the language
 * file into its own heap buffer from an allocator that may return null.
 */
#include "shell/language_strings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shell/profile_value.h"

namespace vexa {
namespace {

// Identifiers are a primary language in the low 10 bits and a sublanguage
// (the country) above; each row takes a run of sublanguages.
struct LanguageFileRow {
  uint16_t primary;
  uint16_t firstSublanguage;
  uint16_t lastSublanguage;
  const char* file;
};

// The first matching row wins. Example: 0x0407 gives primary 0x07 and sublanguage 1, so
// German.txt.
constexpr LanguageFileRow kLanguageFiles[] = {
    {0x04, 2, 2, "Chinese_s.txt"},   // PRC
    {0x04, 4, 4, "Chinese_s.txt"},   // Singapore
    {0x04, 1, 1, "Chinese_t.txt"},   // Taiwan
    {0x04, 3, 3, "Chinese_t.txt"},   // Hong Kong
    {0x11, 1, 1, "Japanese.txt"},
    {0x12, 1, 1, "Korean.txt"},
    {0x0C, 1, 5, "French.txt"},
    {0x07, 1, 5, "German.txt"},
    {0x10, 1, 2, "Italian.txt"},
    {0x16, 1, 2, "Portuguese.txt"},  // Brazil, Portugal
    {0x19, 1, 1, "Russian.txt"},
    {0x0A, 1, 20, "Spanish.txt"},
};

}  // namespace

std::unique_ptr<char[]> AllocateText(size_t size) { return std::unique_ptr<char[]>(new (std::nothrow) char[size]); }

const char* ChooseLanguageFile(uint16_t langId) {
  const uint16_t primary = langId & 0x3FF;
  const uint16_t sublanguage = langId >> 10;
  for (const LanguageFileRow& row : kLanguageFiles) {
    if (row.primary == primary && sublanguage >= row.firstSublanguage && sublanguage <= row.lastSublanguage) {
      return row.file;
    }
  }
  // Example: 0x0409 has primary 0x09, which no row holds.
  return "English.txt";
}

int ReadProfileText(ProfileFiles& profiles, const char* section, const char* key, const char* defaultText,
                    std::unique_ptr<char[]>& text, const char* path, const TextAllocator& allocate) {
  ProfileValue value;
  const char* read = value.Read(profiles, section, key, defaultText, path);
  // The size includes the terminator.
  const size_t size = std::strlen(read) + 1;
  // Assigning releases any earlier copy, so on failure text is left null.
  text = allocate(size);
  if (text == nullptr) return 0;
  std::copy_n(read, size, text.get());
  return 1;
}

int LoadLanguageStrings(ProfileFiles& profiles, const char* path, LanguageStrings& strings,
                        const TextAllocator& allocate) {
  for (size_t i = 0; i < kLanguageKeys.size(); ++i) {
    const LanguageKey& key = kLanguageKeys[i];
    // Stops at the first failure; later entries keep their previous contents.
    if (!ReadProfileText(profiles, kLanguageSection, key.key, key.defaultText, strings.texts[i], path, allocate)) {
      return 0;
    }
  }
  return 1;
}

void FreeLanguageStrings(LanguageStrings& strings) {
  for (std::unique_ptr<char[]>& text : strings.texts) text.reset();
}

}  // namespace vexa
