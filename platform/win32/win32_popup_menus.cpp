#include "platform/win32/win32_popup_menus.h"

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {

OsHandle Win32PopupMenus::CreatePopupMenu() { return FromUser(::CreatePopupMenu()); }

bool Win32PopupMenus::AppendItem(OsHandle menu, uint32_t flags, uint32_t id, const char* text) {
  return ::InsertMenuA(ToUser<HMENU>(menu), static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text) != 0;
}

void Win32PopupMenus::CheckItem(OsHandle menu, uint32_t id, uint32_t flags) {
  ::CheckMenuItem(ToUser<HMENU>(menu), id, flags);
}

void Win32PopupMenus::TrackPopupMenu(OsHandle menu, uint32_t flags, ScreenPoint at, OsHandle owner) {
  HWND window = ToWindow(owner);
  ::TrackPopupMenu(ToUser<HMENU>(menu), flags, at.x, at.y, 0, window, nullptr);
  // Without a message after the tracking, the next opening of a menu from the
  // notification area closes at once (the owner is not the foreground's).
  ::PostMessageA(window, WM_NULL, 0, 0);
}

void Win32PopupMenus::DestroyMenu(OsHandle menu) { ::DestroyMenu(ToUser<HMENU>(menu)); }

OsHandle Win32PopupMenus::SystemMenu(OsHandle window) { return FromUser(::GetSystemMenu(ToWindow(window), FALSE)); }

ScreenPoint Win32Cursor::Position() {
  POINT at{};
  ::GetCursorPos(&at);
  return {at.x, at.y};
}

void Win32Cursor::BeginWaitCursor() { before_ = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }

void Win32Cursor::EndWaitCursor() { ::SetCursor(before_); }

}  // namespace vexa::win32
