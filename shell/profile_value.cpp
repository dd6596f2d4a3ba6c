/*
 * Reads one profile value into a zeroed fixed buffer and forces a terminator into its last byte,
 * whatever the reader wrote.
 */
#include "shell/profile_value.h"

namespace vexa {

const char* ProfileValue::Read(ProfileFiles& profiles, const char* section, const char* key,
                               const char* defaultText, const char* path) {
  text_.fill('\0');
  profiles.ReadString(section, key, defaultText, text_.data(), kProfileTextSize, path);
  text_.back() = '\0';
  return text_.data();
}

}  // namespace vexa
