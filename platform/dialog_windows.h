#pragma once

#include <cstdint>
#include <string>

#include "platform/os_handle.h"

namespace vexa {

// ShowWindow commands, with the values of the Windows API.
inline constexpr int kSwHide = 0;
inline constexpr int kSwRestore = 9;

// The program's own windows and the controls of its dialogs.
class DialogWindows {
 public:
  virtual ~DialogWindows() = default;
  virtual void ShowWindow(OsHandle window, int command) = 0;
  virtual bool IsWindowVisible(OsHandle window) = 0;
  virtual void SetForegroundWindow(OsHandle window) = 0;
  // EnableWindow on the dialog's control.
  virtual void EnableControl(OsHandle dialog, int controlId, bool enable) = 0;
  // SetDlgItemTextA.
  virtual void SetControlText(OsHandle dialog, int controlId, const char* text) = 0;
  // PostMessageA: the window's own thread handles it later; false when the
  // queue did not take it.
  virtual bool PostToWindow(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // LoadStringA from the program's string table; empty when it has none.
  virtual std::string LoadResourceString(int stringId) = 0;
};

}  // namespace vexa
