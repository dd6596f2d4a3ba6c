#pragma once

#include <windows.h>

#include "platform/os_handle.h"

namespace vexa::win32 {

// Window, menu and icon handles as the core keeps them: the API's null is the
// core's kInvalidHandle, so "none" reads the same on both sides.
template <typename Handle>
Handle ToUser(OsHandle handle) {
  return handle == kInvalidHandle ? nullptr : reinterpret_cast<Handle>(handle);
}

template <typename Handle>
OsHandle FromUser(Handle handle) {
  return handle == nullptr ? kInvalidHandle : reinterpret_cast<OsHandle>(handle);
}

inline HWND ToWindow(OsHandle window) { return ToUser<HWND>(window); }

// The module whose resources the program's windows and icons come from.
inline HINSTANCE ProgramModule() { return ::GetModuleHandleA(nullptr); }

}  // namespace vexa::win32
