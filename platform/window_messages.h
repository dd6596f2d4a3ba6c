#pragma once

#include <cstdint>

#include "platform/os_handle.h"

namespace vexa {

inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kWmDisplayChange = 0x007E;

// Messages to a window of the program (SendMessageA): the call returns when
// the window's own thread has handled the message.
class WindowMessages {
 public:
  virtual ~WindowMessages() = default;
  virtual intptr_t Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // Handles the messages other threads have sent to the calling thread's
  // windows and are waiting on, as a wait that keeps dispatching does.
  virtual void DispatchSentMessages() = 0;
};

}  // namespace vexa
