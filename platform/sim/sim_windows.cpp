/*
 * Simulates window message delivery between threads. Each window belongs to the thread that opened
 * it, and Send on that thread calls the handler directly. A Send from another thread queues a
 * Pending held on its own stack and blocks until the owner's PumpMessages dispatches it or
 * CloseWindow completes it with 0. Every dispatched message is recorded in order for Handled.
 */
#include "platform/sim/sim_windows.h"

#include <chrono>
#include <vector>

namespace vexa::sim {

OsHandle SimWindows::OpenWindow(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Window handles count up from nextWindow_ and are not reused.
  const OsHandle window = nextWindow_++;
  windows_[window] = {std::this_thread::get_id(), std::move(handler)};
  return window;
}

intptr_t SimWindows::Dispatch(const SimMessage& message, const Handler& handler) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handled_.push_back(message);
  }
  // A window without a handler answers 0, but the message is still recorded.
  return handler ? handler(message) : 0;
}

intptr_t SimWindows::Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto found = windows_.find(window);
  // An unknown window answers 0; nothing is dispatched or recorded.
  if (found == windows_.end()) return 0;
  const SimMessage sent{window, message, wParam, lParam};
  if (found->second.owner == std::this_thread::get_id()) {
    const Handler handler = found->second.handler;
    // The handler is copied and the lock released, so the handler may itself send, open or close
    // windows.
    lock.unlock();
    return Dispatch(sent, handler);
  }
  Pending pending{sent, found->second.owner};
  // The Pending lives in this frame, and Send returns only after done is set by the pump or by
  // CloseWindow.
  queue_.push_back(&pending);
  changed_.notify_all();
  changed_.wait(lock, [&] { return pending.done; });
  return pending.result;
}

void SimWindows::CloseWindow(OsHandle window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(window);
  std::erase_if(queue_, [&](Pending* pending) {
    if (pending->message.window != window) return false;
    pending->result = 0;
    pending->done = true;
    return true;
  });
  changed_.notify_all();
}

void SimWindows::Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::vector<OsHandle> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The targets are taken as a snapshot and sent to without the lock; a window closed in between
    // answers 0.
    for (const auto& [window, entry] : windows_) targets.push_back(window);
  }
  for (const OsHandle window : targets) Send(window, message, wParam, lParam);
}

int SimWindows::PumpMessages() {
  int count = 0;
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    Pending* next = nullptr;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if ((*it)->owner == std::this_thread::get_id()) {
        next = *it;
        // Messages for this thread are taken one at a time in queue order, and the lock is taken
        // again between them.
        queue_.erase(it);
        break;
      }
    }
    if (next == nullptr) return count;
    const auto window = windows_.find(next->message.window);
    const Handler handler = window != windows_.end() ? window->second.handler : Handler{};
    lock.unlock();
    const intptr_t result = Dispatch(next->message, handler);
    lock.lock();
    next->result = result;
    next->done = true;
    changed_.notify_all();
    ++count;
  }
}

bool SimWindows::WaitForMessage(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only waits and never dispatches: true as soon as a message for this thread is queued, false on
  // timeout.
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
    for (const Pending* pending : queue_) {
      if (pending->owner == std::this_thread::get_id()) return true;
    }
    return false;
  });
}

std::deque<SimMessage> SimWindows::Handled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handled_;
}

}  // namespace vexa::sim
