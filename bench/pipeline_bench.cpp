// The engine's whole frame pipeline per frame — grab (the mapped desktop),
// SwapC4ToC3, ResizeC3 to the device, then JPEG at quality 90 (or YCbCr
// 4:2:2 interleaved) — against an anchor pipeline in the same run: libyuv
// ARGBScale (box filter) then tjCompress2 (BGRX, 4:2:0, quality 90), or
// ARGBToYUY2 for the raw frame.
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

void Row(const vexa_bench::BenchImage& desktop, int32_t format, const vexa::CodecApi& api,
         tjhandle compressor) {
  const int w = desktop.width, h = desktop.height;
  const std::vector<uint8_t> mirrorFile = vexa::sim::ToMirrorPixels(desktop.pixels);
  const std::vector<uint8_t> bgrx = vexa_bench::ToFourBytes(desktop);
  vexa::FramePipeline pipeline(api, nullptr);
  int32_t ourLength = 0;
  std::vector<uint8_t> scaled(static_cast<size_t>(kDeviceWidth) * kDeviceHeight * 4);
  std::vector<uint8_t> theirs(tjBufSize(kDeviceWidth, kDeviceHeight, TJSAMP_420));
  unsigned long theirLength = 0;
  const bool jpeg = format == vexa::FrameJpeg;
  const auto [ours, anchor] = vexa_bench::MedianSecondsPerCallAlternating(
      [&] {
        pipeline.Capture(mirrorFile.data(), w, h, 4 * w, vexa::SourceSwappedC4, 0);
        ourLength = pipeline.Produce(kDeviceWidth, kDeviceHeight, format, 90);
      },
      [&] {
        libyuv::ARGBScale(bgrx.data(), 4 * w, w, h, scaled.data(), 4 * kDeviceWidth, kDeviceWidth, kDeviceHeight,
                          libyuv::kFilterBox);
        if (jpeg) {
          unsigned char* buffer = theirs.data();
          theirLength = theirs.size();
          tjCompress2(compressor, scaled.data(), kDeviceWidth, 4 * kDeviceWidth, kDeviceHeight, TJPF_BGRX, &buffer,
                      &theirLength, TJSAMP_420, 90, TJFLAG_NOREALLOC);
        } else {
          libyuv::ARGBToYUY2(scaled.data(), 4 * kDeviceWidth, theirs.data(), 2 * kDeviceWidth, kDeviceWidth,
                             kDeviceHeight);
          theirLength = 2 * kDeviceWidth * kDeviceHeight;
        }
      });
  std::printf("| %-24s | %4dx%-4d | %-9s | %7.2f | %7.2f | %5.2f | %7d | %7lu |\n", desktop.name.c_str(), w, h,
              jpeg ? "JPEG q90" : "YCbCr422", ours * 1e3, anchor * 1e3, anchor / ours, ourLength, theirLength);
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
  std::printf("| %-24s | %-9s | %-9s | %7s | %7s | %5s | %7s | %7s |\n", "desktop", "size", "frame", "ours", "anchor",
              "ratio", "bytes", "anchor");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const char* name : {"desktop-1920x1080.png", "terminal-1280x1024.png"}) {
    const vexa_bench::BenchImage desktop = vexa_bench::LoadSharedImage(name);
    for (int32_t format : {vexa::FrameJpeg, vexa::FrameYuv422Interleaved}) Row(desktop, format, codec.Api(), compressor);
  }
  tjDestroy(compressor);
  return 0;
}
