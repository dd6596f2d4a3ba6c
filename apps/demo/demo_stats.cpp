#include "demo_stats.h"

#include <algorithm>
#include <cmath>

#include "engine/capture_state.h"
#include "platform/text_format.h"

namespace vexa::demo {

void StreamStats::FrameDelivered(const FrameReport& report) {
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.push_back(report);
}

std::vector<FrameReport> StreamStats::Reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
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
    minQuality = minQuality == 0 ? r.quality : std::min(minQuality, r.quality);
  }
  double medianMs = 0;
  if (!pipeline.empty()) {
    std::nth_element(pipeline.begin(), pipeline.begin() + pipeline.size() / 2, pipeline.end());
    medianMs = static_cast<double>(pipeline[pipeline.size() / 2]) / 1000.0;
  }
  const double fps = seconds > 0 ? static_cast<double>(reports.size()) / seconds : 0;
  const double meanBytes = jpegFrames > 0 ? jpegBytes / static_cast<double>(jpegFrames) : 0;
  return FormatText(
      "frames: %zu sent, %u decoded by device, %u invalid; fps: %.1f; jpeg bytes mean: %.0f max: %d; "
      "quality min: %d; pipeline ms median: %.2f; psnr dB: %.2f",
      reports.size(), device.decoded, device.invalid, fps, meanBytes, maxBytes, minQuality, medianMs, psnr);
}

std::vector<uint8_t> AreaScale(const std::vector<uint8_t>& bgr, int32_t w, int32_t h, int32_t tw, int32_t th) {
  std::vector<uint8_t> out(static_cast<size_t>(tw) * th * 3);
  const double sx = static_cast<double>(w) / tw;
  const double sy = static_cast<double>(h) / th;
  for (int32_t y = 0; y < th; ++y) {
    const double y0 = y * sy;
    const double y1 = y0 + sy;
    for (int32_t x = 0; x < tw; ++x) {
      const double x0 = x * sx;
      const double x1 = x0 + sx;
      double sum[3] = {0, 0, 0};
      double total = 0;
      for (auto iy = static_cast<int32_t>(y0); iy < h && iy < y1; ++iy) {
        const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
        for (auto ix = static_cast<int32_t>(x0); ix < w && ix < x1; ++ix) {
          const double weight = wy * (std::min<double>(ix + 1, x1) - std::max<double>(ix, x0));
          const uint8_t* p = bgr.data() + (static_cast<size_t>(iy) * w + ix) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
          total += weight;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(y) * tw + x) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::lround(sum[c] / total));
    }
  }
  return out;
}

}  // namespace vexa::demo
