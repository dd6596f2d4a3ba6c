#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/capture_thread.h"

namespace vexa::demo {

// Every frame the engine delivered, as the capture thread reported it, and
// when the first one was.
class StreamStats final : public FrameObserver {
 public:
  void FrameDelivered(const FrameReport& report) override;
  std::vector<FrameReport> Reports() const;
  std::optional<std::chrono::steady_clock::time_point> FirstDelivery() const;

 private:
  mutable std::mutex mutex_;
  std::vector<FrameReport> reports_;
  std::optional<std::chrono::steady_clock::time_point> firstDelivery_;
};

struct DeviceTally {
  uint32_t decoded = 0;
  uint32_t invalid = 0;
};

// "frames: N sent, N decoded by device, N invalid; fps: F; jpeg bytes mean: B
// max: M; quality min: Q; pipeline ms median: P; psnr dB: D", then on a line
// of its own "pipeline cpu: C%": the share of one core the frame pipeline
// takes at that rate, its median time from the grab to the frame ready times
// the frames per second.
std::string SummaryLine(const std::vector<FrameReport>& reports, const DeviceTally& device, double seconds,
                        double psnr);

}  // namespace vexa::demo
