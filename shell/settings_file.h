#pragma once

#include <cstdint>

#include "common/app_settings.h"
#include "platform/process_environment.h"
#include "platform/profile_files.h"

namespace vexa {

inline constexpr char kSettingsFileName[] = "vexadisplay.ini";
inline constexpr char kSettingsSection[] = "Settings";
struct ConfigurationPorts {
  ProfileFiles& profiles;
  ProcessEnvironment& environment;
};

// The longest prefix of ASCII digits as a number that wraps at 2^32; no
// blanks, no sign; 0 without digits.
uint32_t ParseDecimal(const char* text);

// strtoul(text, nullptr, 10) of the Windows C runtime, whose unsigned long
// has 32 bits: leading white space, one optional sign, digits; a minus
// negates modulo 2^32; a number beyond 2^32 - 1 gives 2^32 - 1.
uint32_t ParseUnsignedLong(const char* text);

// Fills settings from the settings file at path; settingsValid tells whether
// the file exists and names a known chip (the other fields stay 0 when not).
void LoadSettings(const ConfigurationPorts& ports, const char* path, AppSettings& settings);

}  // namespace vexa
