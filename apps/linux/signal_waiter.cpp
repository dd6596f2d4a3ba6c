/*
 * A dedicated thread takes SIGINT and SIGTERM with sigwait, once the constructor has blocked them.
 * The first signal sets stop_ for good, under lock_. Notify sets lost_ and changed_ from other
 * threads. Wait sleeps on woken_ until a flag is set or the time runs out, then reports the
 * strongest reason: stop over lost over changed. It clears what it reports, except stop.
 */
#include "signal_waiter.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>

namespace vexa::linux_app {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

SignalWaiter::SignalWaiter() {
  const sigset_t set = StopSignals();
  // Blocked before the thread is created, so the signal thread inherits the block and receives the
  // signals only through sigwait.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = std::thread([this] {
    const sigset_t wanted = StopSignals();
    for (;;) {
      int signal = 0;
      // A failed sigwait just waits again.
      if (sigwait(&wanted, &signal) != 0) continue;
      std::lock_guard<std::mutex> guard(lock_);
      // The destructor's own SIGTERM arrives with closing_ set and ends the thread without
      // reporting a stop.
      if (closing_) return;
      stop_ = true;
      woken_.notify_all();
      return;
    }
  });
}

SignalWaiter::~SignalWaiter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    // Already ended when a signal came.
    if (stop_) {
      signals_.join();
      return;
    }
  }
  // Wakes the signal thread from its sigwait by sending SIGTERM to that thread alone.
  pthread_kill(signals_.native_handle(), SIGTERM);
  signals_.join();
}

Wake SignalWaiter::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate covers spurious wakeups and flags set before the call, which return at once.
  woken_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stop_ || lost_ || changed_; });
  if (stop_) return Wake::Stop;
  if (lost_) {
    lost_ = false;
    // A pending change is dropped with the loss, so one event sequence gives one wake.
    changed_ = false;
    return Wake::Lost;
  }
  if (changed_) {
    changed_ = false;
    return Wake::Changed;
  }
  return Wake::Timeout;
}

void SignalWaiter::Notify(Wake reason) {
  std::lock_guard<std::mutex> guard(lock_);
  // Any other reason sets nothing but still wakes the waiters.
  if (reason == Wake::Lost) lost_ = true;
  if (reason == Wake::Changed) changed_ = true;
  woken_.notify_all();
}

}  // namespace vexa::linux_app
