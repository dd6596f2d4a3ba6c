// The engine's whole frame pipeline per frame — grab (the mapped desktop),
// SwapC4ToC3, ResizeC3 to the device, then JPEG at quality 90 or YCbCr 4:2:2
// interleaved — against anchor pipelines in the same run. Every frame is
// timed against libyuv ARGBScale (box filter) then tjCompress2 (BGRX, 4:2:0,
// quality 90); the raw frame also against ARGBScale then ARGBToYUY2, which
// does the same job as ours.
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

void Row(const vexa_bench::BenchImage& desktop, int32_t format, Anchor anchor, const vexa::CodecApi& api,
         tjhandle compressor) {
  const int w = desktop.width, h = desktop.height;
  const std::vector<uint8_t> mirrorFile = vexa::sim::ToMirrorPixels(desktop.pixels);
  vexa::FramePipeline pipeline(api, nullptr);
  AnchorPipeline theirs(desktop, compressor);
  int32_t ourLength = 0;
  unsigned long theirLength = 0;
  const auto [ours, anchorSeconds] = vexa_bench::MedianSecondsPerCallAlternating(
      [&] {
        pipeline.Capture(mirrorFile.data(), w, h, 4 * w, vexa::SourceSwappedC4, 0);
        ourLength = pipeline.Produce(kDeviceWidth, kDeviceHeight, format, 90);
      },
      [&] { theirLength = theirs.Run(anchor); });
  std::printf("| %-24s | %4dx%-4d | %-9s | %-24s | %7.2f | %7.2f | %5.2f | %7d | %7lu |\n", desktop.name.c_str(), w,
              h, format == vexa::FrameJpeg ? "JPEG q90" : "YCbCr422",
              anchor == Anchor::kJpeg ? "ARGBScale + tjCompress2" : "ARGBScale + ARGBToYUY2", ours * 1e3,
              anchorSeconds * 1e3, anchorSeconds / ours, ourLength, theirLength);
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
  std::printf("Frame pipeline to an %dx%d device, ms per frame (median of timed rounds); ratio = anchor / ours\n",
              kDeviceWidth, kDeviceHeight);
  std::printf("| %-24s | %-9s | %-9s | %-24s | %7s | %7s | %5s | %7s | %7s |\n", "desktop", "size", "frame",
              "anchor", "ours", "anchor", "ratio", "bytes", "anchor");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const char* name : {"desktop-1920x1080.png", "terminal-1280x1024.png"}) {
    const vexa_bench::BenchImage desktop = vexa_bench::LoadSharedImage(name);
    Row(desktop, vexa::FrameJpeg, Anchor::kJpeg, codec.Api(), compressor);
    Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kJpeg, codec.Api(), compressor);
    Row(desktop, vexa::FrameYuv422Interleaved, Anchor::kYuy2, codec.Api(), compressor);
  }
  tjDestroy(compressor);
  return 0;
}
