#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "recovery.h"

namespace vexa::linux_app {

// The recovery's waits, ended early by SIGINT or SIGTERM (for good), a
// hot-plug event or a lost stream. Construct it first in main: it blocks the
// two signals in the calling thread, so every thread started later inherits
// the block and only its own signal thread takes them.
class SignalWaiter final : public Waiter {
 public:
  SignalWaiter();
  ~SignalWaiter() override;
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

  Wake Wait(uint32_t milliseconds) override;
  // From any thread: Changed or Lost.
  void Notify(Wake reason);

 private:
  std::mutex lock_;
  std::condition_variable woken_;
  bool stop_ = false;
  bool lost_ = false;
  bool changed_ = false;
  bool closing_ = false;
  std::thread signals_;
};

}  // namespace vexa::linux_app
