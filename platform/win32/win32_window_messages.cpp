#include "platform/win32/win32_window_messages.h"

#include <windows.h>

namespace vexa::win32 {

intptr_t Win32WindowMessages::Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return ::SendMessageA(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wParam),
                        static_cast<LPARAM>(lParam));
}

bool Win32ThreadMessages::DispatchOne() {
  MSG message;
  if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
  return true;
}

// Peeking runs the handlers of messages sent from other threads; posted
// messages stay queued for the dialog's own loop.
void Win32WindowMessages::DispatchSentMessages() {
  MSG message;
  ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace vexa::win32
