// Runs actions on a thread of its own after a delay: the device's arrivals
// and departures, which the firmware's handlers must not perform inline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vexa::bed {

class DelayedActions {
 public:
  DelayedActions();
  // Actions not yet due are dropped.
  ~DelayedActions();
  DelayedActions(const DelayedActions&) = delete;
  DelayedActions& operator=(const DelayedActions&) = delete;

  void Post(std::chrono::milliseconds delay, std::function<void()> action);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  std::thread thread_;
};

}  // namespace vexa::bed
