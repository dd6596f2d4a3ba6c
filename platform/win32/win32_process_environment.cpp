/*
 * Gets the current directory into a caller's buffer, tests whether a path exists, and reads the
 * user's default language id.
 */
#include "platform/win32/win32_process_environment.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>

namespace vexa::win32 {

bool Win32ProcessEnvironment::CurrentDirectory(char* buffer, size_t size) {
  // _getcwd takes an int size, so a larger size is clamped to INT_MAX.
  return _getcwd(buffer, static_cast<int>(std::min<size_t>(size, INT_MAX))) != nullptr;
}

bool Win32ProcessEnvironment::FileExists(const char* path) { return _access(path, 0) == 0; }

uint16_t Win32ProcessEnvironment::UserDefaultLangId() { return GetUserDefaultLangID(); }

}  // namespace vexa::win32
