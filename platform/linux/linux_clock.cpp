/*
 * Sleeps with nanosleep and reads CLOCK_MONOTONIC as whole nanoseconds, which matches the header's
 * frequency of 10^9 per second.
 */
#include "platform/linux/linux_clock.h"

#include <cerrno>
#include <ctime>

namespace vexa {

void LinuxClock::Sleep(uint32_t milliseconds) {
  // The milliseconds are split into seconds and nanoseconds, so 1500 ms becomes 1 s and 500000000
  // ns.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
  // nanosleep writes the time still left into left, so after a signal the loop sleeps only the
  // rest; any other error ends the sleep.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t LinuxClock::PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace vexa
