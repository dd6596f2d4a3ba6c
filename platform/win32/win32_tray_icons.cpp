#include "platform/win32/win32_tray_icons.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {

#if !defined(_WIN64)
static_assert(NOTIFYICONDATAA_V2_SIZE == kNotifyIconDataSize, "the version-2 layout the program asks for");
#endif
static_assert(sizeof(NOTIFYICONDATAA{}.szTip) == kTrayTipSize);

OsHandle Win32TrayIcons::LoadIconResource(int resourceId) {
  // Not LR_SHARED: a shared icon must never be destroyed, and the program destroys its icons.
  return FromUser(::LoadImageA(ProgramModule(), MAKEINTRESOURCEA(resourceId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

void Win32TrayIcons::DestroyIcon(OsHandle icon) { ::DestroyIcon(ToUser<HICON>(icon)); }

bool Win32TrayIcons::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  NOTIFYICONDATAA icon{};
  // The version-2 layout of this build's bitness: 488 bytes in the 32-bit product.
  icon.cbSize = data.size == kNotifyIconDataSize ? NOTIFYICONDATAA_V2_SIZE : data.size;
  icon.hWnd = ToWindow(data.window);
  icon.uID = data.id;
  icon.uFlags = data.flags;
  icon.uCallbackMessage = data.callbackMessage;
  icon.hIcon = ToUser<HICON>(data.icon);
  std::copy(data.tip.begin(), data.tip.end(), icon.szTip);
  icon.szTip[sizeof icon.szTip - 1] = '\0';
  return ::Shell_NotifyIconA(message, &icon) != 0;
}

void Win32TrayIcons::SetWindowIcon(OsHandle window, bool big, OsHandle icon) {
  ::SendMessageA(ToWindow(window), WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                 reinterpret_cast<LPARAM>(ToUser<HICON>(icon)));
}

}  // namespace vexa::win32
