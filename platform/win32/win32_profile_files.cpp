/*
 * Reads one keyed string from a section of a profile file, returning the count of characters
 * GetPrivateProfileStringA copied into the buffer.
 */
#include "platform/win32/win32_profile_files.h"

#include <windows.h>

namespace vexa::win32 {

uint32_t Win32ProfileFiles::ReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                                       uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultText, buffer, size, path);
}

}  // namespace vexa::win32
