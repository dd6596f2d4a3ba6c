/*
 * Maps the dialog-window port onto user32 calls, turning each OsHandle back into a window handle
 * first; the control calls find the control by its id within the dialog.
 */
#include "platform/win32/win32_dialog_windows.h"

#include <array>

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {

void Win32DialogWindows::ShowWindow(OsHandle window, int command) { ::ShowWindow(ToWindow(window), command); }

bool Win32DialogWindows::IsWindowVisible(OsHandle window) { return ::IsWindowVisible(ToWindow(window)) != 0; }

void Win32DialogWindows::SetForegroundWindow(OsHandle window) { ::SetForegroundWindow(ToWindow(window)); }

void Win32DialogWindows::EnableControl(OsHandle dialog, int controlId, bool enable) {
  ::EnableWindow(::GetDlgItem(ToWindow(dialog), controlId), enable ? TRUE : FALSE);
}

// A null text clears the control, since it is set as an empty string.
void Win32DialogWindows::SetControlText(OsHandle dialog, int controlId, const char* text) {
  ::SetDlgItemTextA(ToWindow(dialog), controlId, text != nullptr ? text : "");
}

bool Win32DialogWindows::PostToWindow(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Posting only queues the message and returns at once; true means it was queued, not that it was
  // handled.
  return ::PostMessageA(ToWindow(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
}

std::string Win32DialogWindows::LoadResourceString(int stringId) {
  // LoadStringA cuts what does not fit; the program's strings are short.
  std::array<char, 512> text{};
  // A missing string gives a length of 0 and comes back as an empty string.
  const int length = ::LoadStringA(ProgramModule(), static_cast<UINT>(stringId), text.data(), text.size());
  return length > 0 ? std::string(text.data(), static_cast<size_t>(length)) : std::string();
}

}  // namespace vexa::win32
