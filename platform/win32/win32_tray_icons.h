#pragma once

#include "platform/tray_icons.h"

namespace vexa::win32 {

class Win32TrayIcons final : public TrayIcons {
 public:
  // Each load is a copy of its own, so the owner that destroys it frees it.
  OsHandle LoadIconResource(int resourceId) override;
  void DestroyIcon(OsHandle icon) override;
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  void SetWindowIcon(OsHandle window, bool big, OsHandle icon) override;
};

}  // namespace vexa::win32
