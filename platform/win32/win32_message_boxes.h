/*
 * Shows a message box through MessageBoxA, owned by the thread's active window.
 */
#pragma once

#include "platform/message_box.h"

namespace vexa::win32 {

class Win32MessageBoxes final : public MessageBoxes {
 public:
  int ShowMessage(const char* text, const char* title, uint32_t style) override;
};

}  // namespace vexa::win32
