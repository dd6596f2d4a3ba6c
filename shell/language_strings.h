#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/profile_files.h"

namespace vexa {

inline constexpr char kLanguageFolder[] = "language";
inline constexpr char kLanguageSection[] = "OSD_STR";

// The translated texts, in the order they are read.
enum class LanguageText : uint8_t {
  kMirrorFull,
  kExit,
  kAbout,
  kShow,
  kHide,
  kMsgReboot,
  kRebootNow,
  kRebootLater,
  kNewResolution,
  kOrgResolution,
};

struct LanguageKey {
  const char* key;
  const char* defaultText;
};

// Indexed by LanguageText.
inline constexpr std::array<LanguageKey, 10> kLanguageKeys{{
    {"MirrorFull", "Full Screen Mirror"},
    {"exit", "E&xit"},
    {"about", "About..."},
    {"show", "Show..."},
    {"hide", "Hide"},
    {"msg_reboot", "The installation is completed,system will need reboot."},
    {"rebootnow", "Reboot Now"},
    {"rebootlater", "Reboot Later"},
    {"newresolution", "1:1 Resolution"},
    {"orgresolution", "Original Resolution"},
}};

// The texts of the tray menu, the buttons and the prompts in the user's
// language, each a heap copy owned here; null before loading and after
// freeing. Loaded once at start-up, then only read.
struct LanguageStrings {
  const char* Text(LanguageText which) const { return texts[static_cast<size_t>(which)].get(); }

  std::array<std::unique_ptr<char[]>, kLanguageKeys.size()> texts;
};

// Gives a text buffer of size bytes, or null when memory has run out.
using TextAllocator = std::function<std::unique_ptr<char[]>(size_t size)>;
std::unique_ptr<char[]> AllocateText(size_t size);

// The file name in the language folder for a language identifier
// (GetUserDefaultLangID); "English.txt" for every language without its own.
const char* ChooseLanguageFile(uint16_t langId);

// Reads key (defaultText when missing) into a new copy held by text. 0, with
// text null, when memory runs out.
int ReadProfileText(ProfileFiles& profiles, const char* section, const char* key, const char* defaultText,
                    std::unique_ptr<char[]>& text, const char* path, const TextAllocator& allocate = AllocateText);

// Reads every text from the language file at path (a missing file gives the
// English texts). 0 when memory runs out; the texts read until then stay.
int LoadLanguageStrings(ProfileFiles& profiles, const char* path, LanguageStrings& strings,
                        const TextAllocator& allocate = AllocateText);

void FreeLanguageStrings(LanguageStrings& strings);

}  // namespace vexa
