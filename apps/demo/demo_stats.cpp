/*
 * Collects the capture thread's frame reports under a mutex and notes when the first one arrived;
 * readers get copies. SummaryLine works from one such copy plus the device tally, the measured
 * wall seconds and the PSNR. It computes fps as the report count over seconds, the size and lowest
 * quality over JPEG frames only, and the median pipeline time over all frames.
 */
#include "demo_stats.h"

#include <algorithm>

#include "engine/capture_state.h"
#include "platform/text_format.h"

namespace vexa::demo {

void StreamStats::FrameDelivered(const FrameReport& report) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The empty test comes before push_back, so the time is set exactly once, at the first report.
  if (reports_.empty()) firstDelivery_ = std::chrono::steady_clock::now();
  reports_.push_back(report);
}

std::optional<std::chrono::steady_clock::time_point> StreamStats::FirstDelivery() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstDelivery_;
}

std::vector<FrameReport> StreamStats::Reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy is returned, so callers read it without holding the lock while the capture thread keeps
  // appending.
  return reports_;
}

std::string SummaryLine(const std::vector<FrameReport>& reports, const DeviceTally& device, double seconds,
                        double psnr) {
  double jpegBytes = 0;
  int64_t jpegFrames = 0;
  int32_t maxBytes = 0;
  int32_t minQuality = 0;
  std::vector<int64_t> pipeline;
  for (const FrameReport& r : reports) {
    pipeline.push_back(r.pipelineMicroseconds);
    if (r.format != FrameJpeg) continue;
    jpegBytes += r.length;
    ++jpegFrames;
    maxBytes = std::max(maxBytes, r.length);
    // Zero means no JPEG frame seen yet, so the printed minimum is 0 when none arrived.
    minQuality = minQuality == 0 ? r.quality : std::min(minQuality, r.quality);
  }
  double medianMs = 0;
  if (!pipeline.empty()) {
    // nth_element only partly sorts the times; for an even count it takes the upper middle, so
    // four times give index 2.
    std::nth_element(pipeline.begin(), pipeline.begin() + pipeline.size() / 2, pipeline.end());
    medianMs = static_cast<double>(pipeline[pipeline.size() / 2]) / 1000.0;
  }
  const double fps = seconds > 0 ? static_cast<double>(reports.size()) / seconds : 0;
  const double meanBytes = jpegFrames > 0 ? jpegBytes / static_cast<double>(jpegFrames) : 0;
  // The median, not the sum: on a busy machine a frame's time includes the
  // time others had the core, which is no cost of ours.
  const double pipelineShare = medianMs / 1000.0 * fps * 100.0;
  return FormatText(
      "frames: %zu sent, %u decoded by device, %u invalid; fps: %.1f; jpeg bytes mean: %.0f max: %d; "
      "quality min: %d; pipeline ms median: %.2f; psnr dB: %.2f\npipeline cpu: %.1f%%",
      reports.size(), device.decoded, device.invalid, fps, meanBytes, maxBytes, minQuality, medianMs, psnr,
      pipelineShare);
}

}  // namespace vexa::demo
