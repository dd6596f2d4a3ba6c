/*
 * Reads the settings file into AppSettings. The chip name picks an index, and the remaining keys
 * are parsed by two number readers: one takes plain digits, the other follows strtoul's rules. The
 * result is marked valid only when the file exists and its chip is known.
 */
#include "shell/settings_file.h"

#include <array>

#include "platform/ascii_case.h"
#include "shell/profile_value.h"

namespace vexa {
namespace {

constexpr std::array<const char*, 3> kChipNames = {"CH_01", "CH_03", "CH_05"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale's white space, as isspace sees it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int ChipIndex(const char* name) {
  for (size_t i = 0; i < kChipNames.size(); ++i) {
    if (EqualsIgnoringCase(name, kChipNames[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

uint32_t ParseDecimal(const char* text) {
  uint32_t value = 0;
  for (; IsDigit(*text); ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  return value;
}

uint32_t ParseUnsignedLong(const char* text) {
  constexpr uint64_t kMax = UINT32_MAX;
  while (IsSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint64_t value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    // The loop stops at the first value above 2^32 - 1, so the 64-bit sum never overflows; for
    // example, "4294967296" returns 4294967295.
    if (value > kMax) return UINT32_MAX;
  }
  const auto magnitude = static_cast<uint32_t>(value);
  // Negation is unsigned, so "-1" gives 0u - 1 = 4294967295.
  return negative ? 0u - magnitude : magnitude;
}

void LoadSettings(const ConfigurationPorts& ports, const char* path, AppSettings& settings) {
  // The reset comes first, so every early return leaves the value-initialised settings, with
  // settingsValid unset.
  settings = AppSettings{};
  if (!ports.environment.FileExists(path)) return;
  ProfileValue value;
  const auto read = [&](const char* key, const char* defaultText) {
    return value.Read(ports.profiles, kSettingsSection, key, defaultText, path);
  };
  const int chip = ChipIndex(read("Chip", ""));
  if (chip < 0) return;
  settings.chipIndex = chip;
  // Only "YUV", in any case, gives 0; a missing key reads as JPEG and gives 1.
  settings.outputNotYuv = EqualsIgnoringCase(read("OutFmt", "JPEG"), "YUV") ? 0 : 1;
  settings.screenWidth = static_cast<int32_t>(ParseDecimal(read("ScreenWidth", "")));
  settings.screenHeight = static_cast<int32_t>(ParseDecimal(read("ScreenHeight", "")));
  settings.debugEnabled = ParseUnsignedLong(read("debug", "")) != 0 ? 1 : 0;
  settings.outPicSum = ParseUnsignedLong(read("outpicsum", ""));
  settings.settingsValid = 1;
}

}  // namespace vexa
