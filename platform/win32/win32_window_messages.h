/*
 * Win32 versions of the window- and thread-message interfaces, built on SendMessageA,
 * PeekMessageA, TranslateMessage and DispatchMessageA.
 */
#pragma once

#include "platform/processes.h"
#include "platform/window_messages.h"

namespace vexa::win32 {

class Win32WindowMessages final : public WindowMessages {
 public:
  intptr_t Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void DispatchSentMessages() override;
};

class Win32ThreadMessages final : public ThreadMessages {
 public:
  bool DispatchOne() override;
};

}  // namespace vexa::win32
