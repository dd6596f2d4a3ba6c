#pragma once

#include "platform/clock.h"

namespace vexa {

// The monotonic clock in nanoseconds, and sleeps that resume after a signal.
class LinuxClock final : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override { return 1'000'000'000; }
};

}  // namespace vexa
