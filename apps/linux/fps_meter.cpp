/*
 * Counts delivered frames and bytes in two atomics that the capture thread bumps through
 * FrameDelivered. A printer thread wakes on a one-second grid, takes and zeroes both counters, and
 * prints rates for the time that really passed. The destructor sets stopping_ under the lock,
 * notifies and joins, so no line is written after it returns.
 */
#include "fps_meter.h"

#include <chrono>

#include "platform/text_format.h"

namespace vexa::linux_app {

std::string RateLine(uint64_t frames, uint64_t bytes, double seconds) {
  // This guards the division: zero or negative seconds count as one.
  if (seconds <= 0) seconds = 1;
  return FormatText("fps: %.1f, bytes/s: %.0f\n", static_cast<double>(frames) / seconds,
                    static_cast<double>(bytes) / seconds);
}

FpsMeter::FpsMeter(Console& out) : out_(out) {
  printer_ = std::thread([this] {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    std::unique_lock<std::mutex> guard(lock_);
    // On a grid of whole seconds, so the lines don't drift.
    for (Clock::time_point next = last + std::chrono::seconds(1);; next += std::chrono::seconds(1)) {
      // With the predicate, this returns true as soon as stopping_ is set, even before next is
      // reached.
      if (stop_.wait_until(guard, next, [this] { return stopping_; })) return;
      const Clock::time_point now = Clock::now();
      // The counts are divided by the real elapsed time, so a late wake-up still gives the right
      // rate.
      const double seconds = std::chrono::duration<double>(now - last).count();
      last = now;
      // After a sleep of the machine the grid starts again from now.
      if (now - next > std::chrono::seconds(1)) next = now;
      // exchange(0) reads and clears in one step, so a frame counted meanwhile lands in the next
      // period rather than being lost.
      out_.Write(RateLine(frames_.exchange(0), bytes_.exchange(0), seconds));
    }
  });
}

FpsMeter::~FpsMeter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The flag is set under the lock so the printer cannot check it and then start waiting just
    // after the notify.
    stopping_ = true;
  }
  stop_.notify_all();
  printer_.join();
}

void FpsMeter::FrameDelivered(const FrameReport& report) {
  frames_.fetch_add(1);
  bytes_.fetch_add(static_cast<uint64_t>(report.length));
}

}  // namespace vexa::linux_app
