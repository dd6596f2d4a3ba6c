#include "platform/win32/win32_shutdown.h"

#include <windows.h>

#include "platform/win32/win32_handle.h"

namespace vexa::win32 {

bool Win32Shutdown::EnablePrivilege(const char* name, uint32_t& error) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  const OwnedHandle ownedToken(token);
  TOKEN_PRIVILEGES privileges{};
  // An unknown name must not go on to enable whatever privilege a zero
  // LUID stands for.
  if (!::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
    error = ::GetLastError();
    return true;
  }
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // Set also when the call succeeds: ERROR_NOT_ALL_ASSIGNED when the token
  // lacks the privilege.
  error = ::GetLastError();
  return true;
}

bool Win32Shutdown::ExitWindowsSession(uint32_t flags) { return ::ExitWindowsEx(flags, 0) != FALSE; }

}  // namespace vexa::win32
