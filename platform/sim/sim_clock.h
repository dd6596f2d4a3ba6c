#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace vexa::sim {

// Real time, so threads that poll each other make progress; it also keeps a
// tally of the waits asked for. In virtual time a wait returns at once and
// only moves the clock on, so long waits of one thread cost nothing.
class SimClock final : public Clock {
 public:
  SimClock();

  void Sleep(uint32_t milliseconds) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;

  uint64_t TotalSleptMilliseconds() const { return sleptMilliseconds_.load(); }
  void UseVirtualTime() { virtual_ = true; }
  // Milliseconds since the clock was made (real or virtual).
  uint64_t NowMilliseconds() const;
  // Lets virtual time pass without a wait (time a simulated program takes).
  void Advance(uint64_t milliseconds);

 private:
  std::atomic<uint64_t> sleptMilliseconds_{0};
  std::atomic<bool> virtual_{false};
  std::atomic<uint64_t> virtualNow_{0};
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vexa::sim
