// JpegEncEncodeRGB888 at quality 90 against libjpeg-turbo's tjCompress2
// (BGR, 4:2:0, quality 90, default DCT) on the shared images: 800x480 frames
// scaled from each, and each 1920x1080 image at full size.
#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_timer.h"
#include "psnr.h"
#include "rastrum.h"

namespace {

constexpr int kQuality = 90;

using Frame = vexa_bench::BenchImage;

// A pitch of 0 means the rows are packed at width * 3. A failed decode returns an empty vector.
std::vector<uint8_t> DecodeBgr(tjhandle decoder, const std::vector<uint8_t>& stream, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  if (tjDecompress2(decoder, stream.data(), static_cast<unsigned long>(stream.size()), pixels.data(), width, 0,
                    height, TJPF_BGR, TJFLAG_ACCURATEDCT) != 0)
    pixels.clear();
  return pixels;
}

void Row(const Frame& frame, tjhandle compressor, tjhandle decoder) {
  const int w = frame.width, h = frame.height;
  // Holds the raw pixel bytes plus 4096 bytes for the headers.
  std::vector<uint8_t> ours(static_cast<size_t>(w) * h * 3 + 4096);
  int32_t ourLength = 0;
  // tjBufSize gives the largest possible 4:2:0 stream, which is why TJFLAG_NOREALLOC can use this
  // buffer as it is.
  std::vector<uint8_t> theirs(tjBufSize(w, h, TJSAMP_420));
  unsigned long theirLength = 0;
  // A context per frame, as the product encodes.
  const auto [ourSeconds, theirSeconds] = vexa_bench::MedianSecondsPerCallAlternating(
      [&] {
        JpegEncContext* context = nullptr;
        JpegEncInit(&context, w, h, 1, kQuality);
        ourLength =
            JpegEncEncodeRGB888(context, frame.pixels.data(), w * 3, ours.data(), static_cast<int32_t>(ours.size()));
        JpegEncRelease(context);
      },
      [&] {
        // Both values are set again on each call because tjCompress2 overwrites the length with
        // the size of the stream it wrote.
        unsigned char* buffer = theirs.data();
        theirLength = theirs.size();
        tjCompress2(compressor, frame.pixels.data(), w, w * 3, h, TJPF_BGR, &buffer, &theirLength, TJSAMP_420,
                    kQuality, TJFLAG_NOREALLOC);
      });
  // The lengths printed are those of the last timed call.
  ours.resize(ourLength > 0 ? ourLength : 0);
  theirs.resize(theirLength);

  // Both streams go through the same libjpeg-turbo decoder with the accurate DCT, so a difference
  // in PSNR comes from the encoders.
  const double ourPsnr = vexa::PicturePsnr(frame.pixels, DecodeBgr(decoder, ours, w, h));
  const double theirPsnr = vexa::PicturePsnr(frame.pixels, DecodeBgr(decoder, theirs, w, h));
  std::printf("| %-24s | %4dx%-4d | %8.1f | %8.1f | %5.2f | %8d | %8lu | %6.2f | %6.2f |\n", frame.name.c_str(), w, h,
              vexa_bench::MegapixelsPerSecond(w, h, ourSeconds), vexa_bench::MegapixelsPerSecond(w, h, theirSeconds),
              theirSeconds / ourSeconds, ourLength, theirLength, ourPsnr, theirPsnr);
}

}  // namespace

int main() {
  ImgLibInitStatic();
  std::vector<Frame> frames;
  for (const char* name : {"desktop-1920x1080.png", "photo-1920x1080.png", "web-1920x1080.png",
                           "terminal-1280x1024.png"}) {
    const Frame image = vexa_bench::LoadSharedImage(name);
    // Every image adds an 800x480 frame. Only the 1920x1080 images are also timed at full size, so
    // the terminal image has one row.
    frames.push_back(vexa_bench::ScaledTo(image, 800, 480));
    if (image.width == 1920 && image.height == 1080) frames.push_back(image);
  }

  // One compressor and one decoder serve every row.
  tjhandle compressor = tjInitCompress(), decoder = tjInitDecompress();
  std::printf("Processor: %s\n", vexa_bench::CpuModel().c_str());
  std::printf("JPEG encode, quality 90, 4:2:0; Mpixel/s as median of timed rounds; ratio = ours / libjpeg-turbo\n");
  std::printf("| %-24s | %-9s | %8s | %8s | %5s | %8s | %8s | %6s | %6s |\n", "image", "size", "ours", "turbo", "ratio",
              "bytes", "turbo", "PSNR", "turbo");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const Frame& frame : frames) Row(frame, compressor, decoder);
  tjDestroy(compressor);
  tjDestroy(decoder);
  return 0;
}
