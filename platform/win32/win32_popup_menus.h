/*
 * Declares the popup-menu and cursor ports. Menus are created, filled item by item, tracked at a
 * screen point and then destroyed by the caller.
 */
#pragma once

#include <windows.h>

#include "platform/cursor.h"
#include "platform/popup_menus.h"

namespace vexa::win32 {

class Win32PopupMenus final : public PopupMenus {
 public:
  OsHandle CreatePopupMenu() override;
  bool AppendItem(OsHandle menu, uint32_t flags, uint32_t id, const char* text) override;
  void CheckItem(OsHandle menu, uint32_t id, uint32_t flags) override;
  void TrackPopupMenu(OsHandle menu, uint32_t flags, ScreenPoint at, OsHandle owner) override;
  void DestroyMenu(OsHandle menu) override;
  OsHandle SystemMenu(OsHandle window) override;
};

// The mouse cursor, and the hourglass while the user-interface thread is busy.
class Win32Cursor final : public Cursor {
 public:
  ScreenPoint Position() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

 private:
  // The cursor replaced by BeginWaitCursor, restored by EndWaitCursor, so the two calls must come
  // in pairs.
  HCURSOR before_ = nullptr;
};

}  // namespace vexa::win32
