#pragma once

#include <cstdint>

#include "platform/cursor.h"
#include "platform/os_handle.h"

namespace vexa {

// Menu flags, with the values of the Windows API.
inline constexpr uint32_t kMfString = 0x0;
inline constexpr uint32_t kMfGrayed = 0x1;
inline constexpr uint32_t kMfChecked = 0x8;
inline constexpr uint32_t kMfByCommand = 0x0;
inline constexpr uint32_t kMfByPosition = 0x400;
inline constexpr uint32_t kMfSeparator = 0x800;
inline constexpr uint32_t kTpmRightButton = 0x2;

// Popup menus built for one tracking each, and the windows' system menus.
class PopupMenus {
 public:
  virtual ~PopupMenus() = default;
  // CreatePopupMenu; kInvalidHandle when it fails.
  virtual OsHandle CreatePopupMenu() = 0;
  // InsertMenuA at the end (position -1, by position).
  virtual bool AppendItem(OsHandle menu, uint32_t flags, uint32_t id, const char* text) = 0;
  // CheckMenuItem.
  virtual void CheckItem(OsHandle menu, uint32_t id, uint32_t flags) = 0;
  // TrackPopupMenu: the chosen item arrives at owner as WM_COMMAND.
  virtual void TrackPopupMenu(OsHandle menu, uint32_t flags, ScreenPoint at, OsHandle owner) = 0;
  virtual void DestroyMenu(OsHandle menu) = 0;
  // GetSystemMenu(window, FALSE): the window's own menu, which goes with the
  // window and is never destroyed by the caller; kInvalidHandle when it has none.
  virtual OsHandle SystemMenu(OsHandle window) = 0;
};

}  // namespace vexa
