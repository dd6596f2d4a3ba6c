#pragma once

#include <array>
#include <cstdint>

#include "platform/os_handle.h"

namespace vexa {

// Shell_NotifyIconA messages and flags, with the values of the Windows API.
inline constexpr uint32_t kNimAdd = 0;
inline constexpr uint32_t kNimModify = 1;
inline constexpr uint32_t kNimDelete = 2;
inline constexpr uint32_t kNifMessage = 0x1;
inline constexpr uint32_t kNifIcon = 0x2;
inline constexpr uint32_t kNifTip = 0x4;
// cbSize of the version-2 NOTIFYICONDATAA layout.
inline constexpr uint32_t kNotifyIconDataSize = 488;
inline constexpr size_t kTrayTipSize = 128;

// The NOTIFYICONDATAA members the program fills.
struct NotifyIconData {
  uint32_t size = kNotifyIconDataSize;
  OsHandle window = kInvalidHandle;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callbackMessage = 0;
  OsHandle icon = kInvalidHandle;
  std::array<char, kTrayTipSize> tip{};
};

// Icons of the program's resources and the notification area.
class TrayIcons {
 public:
  virtual ~TrayIcons() = default;
  // LoadIconA from the program's module; kInvalidHandle when it has none.
  virtual OsHandle LoadIconResource(int resourceId) = 0;
  virtual void DestroyIcon(OsHandle icon) = 0;
  // WM_SETICON: the window's big (title bar, Alt+Tab) or small icon; the
  // window does not take the icon over.
  virtual void SetWindowIcon(OsHandle window, bool big, OsHandle icon) = 0;
  // Shell_NotifyIconA.
  virtual bool NotifyIcon(uint32_t message, const NotifyIconData& data) = 0;
};

}  // namespace vexa
