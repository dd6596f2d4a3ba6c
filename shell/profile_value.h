#pragma once

#include <array>
#include <cstdint>

#include "platform/profile_files.h"

namespace vexa {

// Every profile value is read into a buffer of this size, so 259 characters count.
inline constexpr uint32_t kProfileTextSize = 260;

// The buffer the settings and the language texts are read through.
class ProfileValue {
 public:
  // The value of key in section of the file at path (defaultText when
  // missing), cut to 259 characters; valid until the next Read.
  const char* Read(ProfileFiles& profiles, const char* section, const char* key, const char* defaultText,
                   const char* path);

 private:
  std::array<char, kProfileTextSize> text_{};
};

}  // namespace vexa
