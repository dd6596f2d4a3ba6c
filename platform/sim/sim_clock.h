#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace vexa::sim {

// Real time, so threads that poll each other make progress; it also keeps a
// tally of the waits asked for.
class SimClock final : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;

  uint64_t TotalSleptMilliseconds() const { return sleptMilliseconds_.load(); }

 private:
  std::atomic<uint64_t> sleptMilliseconds_{0};
};

}  // namespace vexa::sim
