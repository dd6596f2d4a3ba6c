#pragma once

#include "platform/win32/win32_dialog_loop.h"
#include "platform/win32/win32_dialog_windows.h"
#include "platform/win32/win32_modal_dialogs.h"
#include "platform/win32/win32_named_mutex.h"
#include "platform/win32/win32_popup_menus.h"
#include "platform/win32/win32_tray_icons.h"

namespace vexa::win32 {

// The tray program's user-interface ports over the real Windows API.
struct Win32Gui {
  Win32NamedMutexes mutexes;
  Win32DialogLoop loop;
  Win32DialogWindows windows;
  Win32TrayIcons trayIcons;
  Win32PopupMenus menus;
  Win32Cursor cursor;
  Win32ModalDialogs dialogs;
};

}  // namespace vexa::win32
