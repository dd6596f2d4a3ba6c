#include "platform/win32/win32_file_system.h"

#include <windows.h>

namespace vexa::win32 {

bool Win32FileSystem::Exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool Win32FileSystem::Delete(const char* path) { return ::DeleteFileA(path) != FALSE; }

bool Win32FileSystem::SetNormalAttributes(const char* path) {
  return ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool Win32FileSystem::Copy(const char* from, const char* to) { return ::CopyFileA(from, to, FALSE) != FALSE; }

}  // namespace vexa::win32
