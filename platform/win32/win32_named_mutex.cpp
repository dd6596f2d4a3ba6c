/*
 * Creates or opens a named mutex, reporting whether the name existed already, and closes it.
 * CreateMutexA sets ERROR_ALREADY_EXISTS even when it succeeds, so the flag is read at once.
 */
#include "platform/win32/win32_named_mutex.h"

#include <windows.h>

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {

OsHandle Win32NamedMutexes::CreateNamedMutex(const char* name, bool initialOwner, bool& alreadyExists) {
  HANDLE mutex = ::CreateMutexA(nullptr, initialOwner ? TRUE : FALSE, name);
  alreadyExists = ::GetLastError() == ERROR_ALREADY_EXISTS;
  return FromUser(mutex);
}

void Win32NamedMutexes::CloseMutex(OsHandle mutex) { ::CloseHandle(ToUser<HANDLE>(mutex)); }

}  // namespace vexa::win32
