#include "platform/win32/win32_message_boxes.h"

#include <windows.h>

namespace vexa::win32 {

int Win32MessageBoxes::ShowMessage(const char* text, const char* title, uint32_t style) {
  // Owned by the active window of this thread, as a framework message box is.
  return ::MessageBoxA(::GetActiveWindow(), text, title, style);
}

}  // namespace vexa::win32
