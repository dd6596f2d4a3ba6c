#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vexa {

// Microseconds between two counter values at `frequency` counts a second,
// split so the product can't overflow.
inline int64_t CounterMicroseconds(int64_t counts, int64_t frequency) {
  return (counts % frequency) * 1'000'000 / frequency + (counts / frequency) * 1'000'000;
}

// The capture thread's pacing: frames fall on a fixed grid of ticks from a
// base; a late frame drops the ticks it missed instead of catching up.
class TickGrid {
 public:
  TickGrid(Clock& clock, int64_t clockEpoch, int32_t intervalMicroseconds)
      : clock_(clock), epoch_(clockEpoch), interval_(intervalMicroseconds), base_(ElapsedMicroseconds()) {}

  int64_t ElapsedMicroseconds() {
    return CounterMicroseconds(clock_.PerformanceCounter() - epoch_, clock_.PerformanceFrequency());
  }

  // True when a tick has come (the base moves to the last tick passed); an
  // interval of 0 is unpaced and always due.
  bool Due() {
    if (interval_ == 0) return true;
    const int64_t elapsed = ElapsedMicroseconds() - base_;
    if (elapsed < interval_) return false;
    base_ += (elapsed / interval_) * interval_;
    return true;
  }

  int64_t Base() const { return base_; }

 private:
  Clock& clock_;
  int64_t epoch_;
  int64_t interval_;
  int64_t base_;
};

}  // namespace vexa
