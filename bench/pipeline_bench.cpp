// The engine's whole frame pipeline per frame — grab (the mapped desktop),
// SwapC4ToC3, ResizeC3 to the device, then JPEG at quality 90 or YCbCr 4:2:2
// interleaved — against anchor pipelines in the same run. Every frame is
// timed against libyuv ARGBScale (box filter) then tjCompress2 (BGRX, 4:2:0,
// quality 90); the raw frame also against ARGBScale then ARGBToYUY2, which
// does the same job as ours. A moving desktop inverts its last pixel every
// frame; a fresh one alternates with itself shifted by a pixel, so every row
// differs everywhere; a still one does not change, and the pipeline finds the
// image to encode equal to the last one and sends its last frame again. "cpu"
// is our processor time per frame, and its share of one core at 30 frames a
// second.
#include <libyuv.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_timer.h"
#include "engine/frame_pipeline.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_library_loader.h"
#include "platform/sim/sim_mirror_driver.h"

namespace {

constexpr int kDeviceWidth = 800;
constexpr int kDeviceHeight = 480;

enum class Anchor { kJpeg, kYuy2 };

enum class Motion { kMoving, kFresh, kStill };

const char* MotionName(Motion motion) {
  return motion == Motion::kMoving ? "moving" : motion == Motion::kFresh ? "fresh" : "still";
}

// The second frame of a pair: the first with its last pixel inverted, shifted
// right by one pixel, or the same.
std::vector<uint8_t> SecondFrame(const std::vector<uint8_t>& first, int width, Motion motion) {
  std::vector<uint8_t> second = first;
  // Inverted, so the change shows in the scaled image too.
  if (motion == Motion::kMoving)
    for (size_t i = second.size() - 4; i < second.size() - 1; ++i) second[i] ^= 0xFF;
  if (motion == Motion::kFresh) {
    const size_t rowBytes = 4 * static_cast<size_t>(width);
    for (size_t row = 0; row < first.size(); row += rowBytes)
      std::copy(first.begin() + row, first.begin() + row + rowBytes - 4, second.begin() + row + 4);
  }
  return second;
}

// The anchor pipelines on the same desktop in 4-byte pixels, changing from
// frame to frame as ours does, so neither finds the last frame's desktop in
// cache when the other's doesn't.
class AnchorPipeline {
 public:
  AnchorPipeline(const vexa_bench::BenchImage& desktop, Motion motion, tjhandle compressor)
      : desktop_(desktop),
        bgrx_{vexa_bench::ToFourBytes(desktop), {}},
        scaled_(static_cast<size_t>(kDeviceWidth) * kDeviceHeight * 4),
        frame_(tjBufSize(kDeviceWidth, kDeviceHeight, TJSAMP_420)),
        compressor_(compressor) {
    bgrx_[1] = SecondFrame(bgrx_[0], desktop.width, motion);
  }

  // One frame; its length in bytes.
  unsigned long Run(Anchor anchor) {
    const int w = desktop_.width, h = desktop_.height;
    libyuv::ARGBScale(bgrx_[next_ ^= 1].data(), 4 * w, w, h, scaled_.data(), 4 * kDeviceWidth, kDeviceWidth, kDeviceHeight,
                      libyuv::kFilterBox);
    if (anchor == Anchor::kYuy2) {
      libyuv::ARGBToYUY2(scaled_.data(), 4 * kDeviceWidth, frame_.data(), 2 * kDeviceWidth, kDeviceWidth,
                         kDeviceHeight);
      return 2ul * kDeviceWidth * kDeviceHeight;
    }
    unsigned char* buffer = frame_.data();
    unsigned long length = frame_.size();
    tjCompress2(compressor_, scaled_.data(), kDeviceWidth, 4 * kDeviceWidth, kDeviceHeight, TJPF_BGRX, &buffer,
                &length, TJSAMP_420, 90, TJFLAG_NOREALLOC);
    return length;
  }

 private:
  const vexa_bench::BenchImage& desktop_;
  std::vector<uint8_t> bgrx_[2], scaled_, frame_;
  size_t next_ = 0;
  tjhandle compressor_;
};

// Runs the row unless `only` is given and its name (desktop, motion, frame
// and anchor as printed) does not contain it.
void Row(const vexa_bench::BenchImage& desktop, int32_t format, Anchor anchor, Motion motion,
         const vexa::CodecApi& api, tjhandle compressor, const std::string& only) {
  const char* frameName = format == vexa::FrameJpeg ? "JPEG q90" : "YCbCr422";
  const char* anchorName = anchor == Anchor::kJpeg ? "ARGBScale + tjCompress2" : "ARGBScale + ARGBToYUY2";
  const std::string name = desktop.name + " " + MotionName(motion) + " " + frameName + " " + anchorName;
  if (name.find(only) == std::string::npos) return;
  const int w = desktop.width, h = desktop.height;
  std::vector<uint8_t> frames[2] = {vexa::sim::ToMirrorPixels(desktop.pixels), {}};
  frames[1] = SecondFrame(frames[0], w, motion);
  const vexa::FrameSize target[1] = {{kDeviceWidth, kDeviceHeight}};
  vexa::FramePipeline pipeline(api, nullptr);
  AnchorPipeline theirs(desktop, motion, compressor);
  int32_t ourLength = 0;
  unsigned long theirLength = 0;
  size_t next = 0;
  const auto ourFrame = [&] {
    pipeline.Capture(frames[next ^= 1].data(), w, h, 4 * w, vexa::SourceSwappedC4, 0, target);
    ourLength = pipeline.Produce(kDeviceWidth, kDeviceHeight, format, 90);
  };
  const auto [ours, anchorSeconds] =
      vexa_bench::MedianSecondsPerCallAlternating(ourFrame, [&] { theirLength = theirs.Run(anchor); });
  const double cpu = vexa_bench::CpuSecondsPerCall(ourFrame);
  std::printf("| %-24s | %4dx%-4d | %-6s | %-9s | %-24s | %7.2f | %7.2f | %5.2f | %6.2f | %5.1f%% | %7d | %7lu |\n",
              desktop.name.c_str(), w, h, MotionName(motion), frameName, anchorName, ours * 1e3,
              anchorSeconds * 1e3, anchorSeconds / ours, cpu * 1e3, cpu * 30 * 100, ourLength, theirLength);
}

}  // namespace

// An optional argument runs only the rows whose name contains it, e.g.
// "1920x1080.png fresh YCbCr422 ARGBScale + ARGBToYUY2".
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  // The codec bound by name at run time, as the engine binds it.
  vexa::sim::SimLibraryLoader loader;
  vexa::sim::SimClock clock;
  loader.InstallHostLibrary(vexa::kCodecLibraryName, VEXA_RASTRUM_PATH);
  vexa::CodecLibrary codec(loader, clock);
  int64_t epoch = 0;
  if (codec.LoadCodecLibrary(epoch) != 0) {
    std::fprintf(stderr, "can't bind the codec library %s\n", VEXA_RASTRUM_PATH);
    return 1;
  }
  tjhandle compressor = tjInitCompress();
  std::printf("Processor: %s\n", vexa_bench::CpuModel().c_str());
  std::printf("Frame pipeline to an %dx%d device, ms per frame (median of timed rounds); ratio = anchor / ours; "
              "cpu = our processor ms per frame and its share of a core at 30 fps\n",
              kDeviceWidth, kDeviceHeight);
  std::printf("| %-24s | %-9s | %-6s | %-9s | %-24s | %7s | %7s | %5s | %6s | %6s | %7s | %7s |\n", "desktop", "size",
              "motion", "frame", "anchor", "ours", "anchor", "ratio", "cpu", "@30fps", "bytes", "anchor");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const char* name : {"desktop-1920x1080.png", "terminal-1280x1024.png"}) {
    const vexa_bench::BenchImage desktop = vexa_bench::LoadSharedImage(name);
    for (const Motion motion : {Motion::kMoving, Motion::kFresh}) {
      Row(desktop, vexa::FrameJpeg, Anchor::kJpeg, motion, codec.Api(), compressor, only);
      Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kJpeg, motion, codec.Api(), compressor, only);
      Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kYuy2, motion, codec.Api(), compressor, only);
    }
    Row(desktop, vexa::FrameJpeg, Anchor::kJpeg, Motion::kStill, codec.Api(), compressor, only);
  }
  tjDestroy(compressor);
  return 0;
}
