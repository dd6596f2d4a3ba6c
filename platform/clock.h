#pragma once

#include <cstdint>

namespace vexa {

// Time as the engine sees it: waits in milliseconds and a high-resolution counter.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual int64_t PerformanceCounter() = 0;
  virtual int64_t PerformanceFrequency() = 0;
};

}  // namespace vexa
