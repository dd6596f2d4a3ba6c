#include "platform/sim/sim_clock.h"

#include <chrono>
#include <thread>

namespace vexa::sim {

void SimClock::Sleep(uint32_t milliseconds) {
  sleptMilliseconds_ += milliseconds;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t SimClock::PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SimClock::PerformanceFrequency() { return 1'000'000'000; }

}  // namespace vexa::sim
