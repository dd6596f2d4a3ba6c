#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/window_messages.h"

namespace vexa::sim {

struct SimMessage {
  OsHandle window = 0;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// The program's windows. A window belongs to the thread that created it; a
// message sent from another thread waits until the owner pumps its queue, as
// SendMessageA does, so tests can show two threads waiting on each other.
class SimWindows final : public WindowMessages {
 public:
  using Handler = std::function<intptr_t(const SimMessage&)>;

  // Creates a window owned by the calling thread.
  OsHandle OpenWindow(Handler handler);
  intptr_t Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // Destroys a window: messages waiting for it, and any sent later, return 0
  // at once, as a send to a window that is gone does.
  void CloseWindow(OsHandle window);
  // Sends the message to every window, one after another, as Windows
  // announces a change of the display mode.
  void Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Handles the messages other threads have sent to the calling thread's
  // windows; returns how many were handled.
  int PumpMessages();
  void DispatchSentMessages() override { PumpMessages(); }
  // Waits up to `milliseconds` for a message to arrive for the calling thread.
  bool WaitForMessage(uint32_t milliseconds);
  // Messages handled so far, in order.
  std::deque<SimMessage> Handled() const;

 private:
  struct Window {
    std::thread::id owner;
    Handler handler;
  };
  struct Pending {
    SimMessage message;
    std::thread::id owner;
    bool done = false;
    intptr_t result = 0;
  };
  intptr_t Dispatch(const SimMessage& message, const Handler& handler);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<OsHandle, Window> windows_;
  std::deque<Pending*> queue_;
  std::deque<SimMessage> handled_;
  OsHandle nextWindow_ = 0x10010;
};

}  // namespace vexa::sim
