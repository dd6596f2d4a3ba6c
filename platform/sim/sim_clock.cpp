/*
 * A test clock whose Sleep either really sleeps or, after UseVirtualTime, only moves a counter on.
 * Waits in both modes add to the tally.
 */
#include "platform/sim/sim_clock.h"

#include <chrono>
#include <thread>

namespace vexa::sim {

SimClock::SimClock() : start_(std::chrono::steady_clock::now()) {}

void SimClock::Sleep(uint32_t milliseconds) {
  sleptMilliseconds_ += milliseconds;
  if (virtual_) {
    Advance(milliseconds);
    // yield lets other threads run between virtual waits, since no real time passes.
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t SimClock::NowMilliseconds() const {
  if (virtual_) return virtualNow_.load();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void SimClock::Advance(uint64_t milliseconds) { virtualNow_ += milliseconds; }

// Always real time, virtual or not: nanoseconds, matching the frequency of one billion per second.
int64_t SimClock::PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SimClock::PerformanceFrequency() { return 1'000'000'000; }

}  // namespace vexa::sim
