// The engine's whole frame pipeline per frame — grab (the mapped desktop),
// SwapC4ToC3, ResizeC3 to the device, then JPEG at quality 90 or YCbCr 4:2:2
// interleaved — against anchor pipelines in the same run. Every frame is
// timed against libyuv ARGBScale (box filter) then tjCompress2 (BGRX, 4:2:0,
// quality 90); the raw frame also against ARGBScale then ARGBToYUY2, which
// does the same job as ours. A moving desktop changes its last pixel every
// frame, so every frame is made afresh; a still one does not change, and the
// pipeline compares the whole capture and sends its last frame again. "cpu" is
// our processor time per frame, and its share of one core at 30 frames a second.
#include <libyuv.h>
#include <turbojpeg.h>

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

// The anchor pipelines on the same desktop in 4-byte pixels.
class AnchorPipeline {
 public:
  AnchorPipeline(const vexa_bench::BenchImage& desktop, tjhandle compressor)
      : desktop_(desktop),
        bgrx_(vexa_bench::ToFourBytes(desktop)),
        scaled_(static_cast<size_t>(kDeviceWidth) * kDeviceHeight * 4),
        frame_(tjBufSize(kDeviceWidth, kDeviceHeight, TJSAMP_420)),
        compressor_(compressor) {}

  // One frame; its length in bytes.
  unsigned long Run(Anchor anchor) {
    const int w = desktop_.width, h = desktop_.height;
    libyuv::ARGBScale(bgrx_.data(), 4 * w, w, h, scaled_.data(), 4 * kDeviceWidth, kDeviceWidth, kDeviceHeight,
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
  std::vector<uint8_t> bgrx_, scaled_, frame_;
  tjhandle compressor_;
};

enum class Motion { kMoving, kStill };

void Row(const vexa_bench::BenchImage& desktop, int32_t format, Anchor anchor, Motion motion,
         const vexa::CodecApi& api, tjhandle compressor) {
  const int w = desktop.width, h = desktop.height;
  std::vector<uint8_t> frames[2] = {vexa::sim::ToMirrorPixels(desktop.pixels), {}};
  frames[1] = frames[0];
  if (motion == Motion::kMoving) frames[1][frames[1].size() - 2] ^= 1;
  vexa::FramePipeline pipeline(api, nullptr);
  AnchorPipeline theirs(desktop, compressor);
  int32_t ourLength = 0;
  unsigned long theirLength = 0;
  size_t next = 0;
  const auto ourFrame = [&] {
    pipeline.Capture(frames[next ^= 1].data(), w, h, 4 * w, vexa::SourceSwappedC4, 0);
    ourLength = pipeline.Produce(kDeviceWidth, kDeviceHeight, format, 90);
  };
  const auto [ours, anchorSeconds] =
      vexa_bench::MedianSecondsPerCallAlternating(ourFrame, [&] { theirLength = theirs.Run(anchor); });
  const double cpu = vexa_bench::CpuSecondsPerCall(ourFrame);
  std::printf("| %-24s | %4dx%-4d | %-6s | %-9s | %-24s | %7.2f | %7.2f | %5.2f | %6.2f | %5.1f%% | %7d | %7lu |\n",
              desktop.name.c_str(), w, h, motion == Motion::kMoving ? "moving" : "still",
              format == vexa::FrameJpeg ? "JPEG q90" : "YCbCr422",
              anchor == Anchor::kJpeg ? "ARGBScale + tjCompress2" : "ARGBScale + ARGBToYUY2", ours * 1e3,
              anchorSeconds * 1e3, anchorSeconds / ours, cpu * 1e3, cpu * 30 * 100, ourLength, theirLength);
}

}  // namespace

int main() {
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
    Row(desktop, vexa::FrameJpeg, Anchor::kJpeg, Motion::kMoving, codec.Api(), compressor);
    Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kJpeg, Motion::kMoving, codec.Api(), compressor);
    Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kYuy2, Motion::kMoving, codec.Api(), compressor);
    Row(desktop, vexa::FrameJpeg, Anchor::kJpeg, Motion::kStill, codec.Api(), compressor);
  }
  tjDestroy(compressor);
  return 0;
}
