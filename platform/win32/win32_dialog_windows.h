/*
 * Declares the Windows implementation of the dialog-window port: showing, activating and enabling
 * windows and controls, setting control texts, posting messages and loading string resources.
 */
#pragma once

#include "platform/dialog_windows.h"

namespace vexa::win32 {

class Win32DialogWindows final : public DialogWindows {
 public:
  void ShowWindow(OsHandle window, int command) override;
  bool IsWindowVisible(OsHandle window) override;
  void SetForegroundWindow(OsHandle window) override;
  void EnableControl(OsHandle dialog, int controlId, bool enable) override;
  void SetControlText(OsHandle dialog, int controlId, const char* text) override;
  bool PostToWindow(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  std::string LoadResourceString(int stringId) override;
};

}  // namespace vexa::win32
