#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexa::test {

// A deadline for a step that may deadlock: when the step has not finished in
// time, `unjam` breaks the wait from outside (closes a window, lets a pipe
// go), every 10 ms until the step is over, so the test fails instead of hanging.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::function<void()> unjam)
      : thread_([this, limit, unjam = std::move(unjam)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (changed_.wait_for(lock, limit, [this] { return done_; })) return;
          fired_ = true;
          // Again and again: a deadlock may come back at the next wait.
          do {
            lock.unlock();
            unjam();
            lock.lock();
          } while (!changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; }));
        }) {}
  ~Watchdog() { Done(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The step is over; true when it finished before the deadline.
  bool Done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return !fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace vexa::test
