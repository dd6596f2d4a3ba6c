/*
 * Runs posted actions on one worker thread in due-time order, from a multimap keyed by
 * steady_clock time. mutex_ guards the map and the stop flag, and the condition variable wakes the
 * worker when an action is posted or the object is being destroyed.
 */
#include "delayed_actions.h"

namespace vexa::bed {

// thread_ is the last member, so Run starts only after the mutex, condition variable and map
// exist.
DelayedActions::DelayedActions() : thread_([this] { Run(); }) {}

DelayedActions::~DelayedActions() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DelayedActions::Post(std::chrono::milliseconds delay, std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due_.emplace(std::chrono::steady_clock::now() + delay, std::move(action));
  }
  changed_.notify_all();
}

void DelayedActions::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto first = due_.begin();
    if (first->first > std::chrono::steady_clock::now()) {
      changed_.wait_until(lock, first->first);
      continue;  // woken early, by a new action or the end
    }
    std::function<void()> action = std::move(first->second);
    due_.erase(first);
    // Runs the action unlocked, so it may Post again without deadlocking.
    lock.unlock();
    action();
    lock.lock();
  }
}

}  // namespace vexa::bed
