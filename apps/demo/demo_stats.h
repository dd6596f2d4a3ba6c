#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/capture_thread.h"

namespace vexa::demo {

// Every frame the engine delivered, as the capture thread reported it.
class StreamStats final : public FrameObserver {
 public:
  void FrameDelivered(const FrameReport& report) override;
  std::vector<FrameReport> Reports() const;

 private:
  mutable std::mutex mutex_;
  std::vector<FrameReport> reports_;
};

struct DeviceTally {
  uint32_t decoded = 0;
  uint32_t invalid = 0;
};

// "frames: N sent, N decoded by device, N invalid; fps: F; jpeg bytes mean: B
// max: M; quality min: Q; pipeline ms median: P; psnr dB: D"
std::string SummaryLine(const std::vector<FrameReport>& reports, const DeviceTally& device, double seconds,
                        double psnr);

// Box-filter scaling of blue, green, red pixels: every source pixel weighs by
// the area it covers in the destination pixel.
std::vector<uint8_t> AreaScale(const std::vector<uint8_t>& bgr, int32_t w, int32_t h, int32_t tw, int32_t th);

}  // namespace vexa::demo
