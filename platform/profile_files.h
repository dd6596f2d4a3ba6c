#pragma once

#include <cstdint>

namespace vexa {

// Windows profile (INI) files, read as GetPrivateProfileStringA reads them.
class ProfileFiles {
 public:
  virtual ~ProfileFiles() = default;
  // Copies the value of key in section into buffer, or defaultText when the
  // file, the section or the key is missing; a key present with an empty value
  // gives an empty text. The text is cut to size - 1 characters and ends in a
  // null. Returns the number of characters copied, without the null.
  virtual uint32_t ReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                              uint32_t size, const char* path) = 0;
};

}  // namespace vexa
