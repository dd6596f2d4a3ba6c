/*
 * Declares the profile-file port, which reads a keyed string from a section of a file.
 */
#pragma once

#include "platform/profile_files.h"

namespace vexa::win32 {

class Win32ProfileFiles final : public ProfileFiles {
 public:
  uint32_t ReadString(const char* section, const char* key, const char* defaultText, char* buffer, uint32_t size,
                      const char* path) override;
};

}  // namespace vexa::win32
