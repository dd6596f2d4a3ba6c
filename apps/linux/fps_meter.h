#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/capture_thread.h"
#include "platform/console.h"

namespace vexa::linux_app {

// The line --print-fps writes for one period.
std::string RateLine(uint64_t frames, uint64_t bytes, double seconds);

// Counts the frames the device took and their bytes, and prints the rates
// once a second on a thread of its own.
class FpsMeter final : public FrameObserver {
 public:
  explicit FpsMeter(Console& out);
  ~FpsMeter() override;
  FpsMeter(const FpsMeter&) = delete;
  FpsMeter& operator=(const FpsMeter&) = delete;

  void FrameDelivered(const FrameReport& report) override;

 private:
  Console& out_;
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint64_t> bytes_{0};
  std::mutex lock_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread printer_;
};

}  // namespace vexa::linux_app
