// JpegDecDecode at full scale against libjpeg-turbo's tjDecompressToYUV2 (planes
// at native sampling, no upsampling) on our encoder's 800x480 q90 streams and
// on libjpeg-turbo 4:2:0 q90 streams of the shared images at their own size.
// Ratio = libjpeg-turbo's time / ours; above 1 we are faster.
#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_images.h"
#include "bench_timer.h"
#include "rastrum.h"

namespace {

// Encodes a libjpeg-turbo stream at the image's own size: 3-byte BGR pixels, pitch width * 3,
// 4:2:0 at quality 90.
std::vector<uint8_t> EncodeTurbo(const vexa_bench::BenchImage& image) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Because out starts null and size starts at zero, tjCompress2 allocates the buffer itself,
  // which is why it is released with tjFree.
  tjCompress2(handle, image.pixels.data(), image.width, image.width * 3, image.height, TJPF_BGR, &out, &size,
              TJSAMP_420, 90, 0);
  // The stream is copied out before the buffer is freed.
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// Our encoder at the same quality, as the device receives frames.
std::vector<uint8_t> EncodeOurs(const vexa_bench::BenchImage& image) {
  // Holds the raw pixel bytes plus 4096 bytes of room for the headers.
  std::vector<uint8_t> jpeg(image.pixels.size() + 4096);
  JpegEncContext* context = nullptr;
  JpegEncInit(&context, image.width, image.height, 1, 90);
  const int32_t length = JpegEncEncodeRGB888(context, image.pixels.data(), image.width * 3, jpeg.data(),
                                             static_cast<int32_t>(jpeg.size()));
  JpegEncRelease(context);
  // A length of zero or less leaves an empty stream.
  jpeg.resize(length > 0 ? length : 0);
  return jpeg;
}

// Holds ours and turbo in seconds per call, from the median of the alternating rounds.
struct Row {
  std::string name;
  int width, height;
  size_t bytes;
  double ours, turbo;
};

// The first decode runs outside the timing. It supplies the width and height that size the
// libjpeg-turbo planes; if it fails, the row is still measured.
Row Measure(const std::string& name, const std::vector<uint8_t>& jpeg) {
  JpegDecContext* context = nullptr;
  JpegDecInit(&context);
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  JpegDecodedImage image{};
  if (JpegDecDecode(context, &stream, &image) != 0) std::fprintf(stderr, "%s: decode failed\n", name.c_str());
  const int width = image.width, height = image.height;
  tjhandle handle = tjInitDecompress();
  // Each row of the planes is padded to a multiple of 4, matching the pad passed to
  // tjDecompressToYUV2.
  std::vector<uint8_t> planes(tjBufSizeYUV2(width, 4, height, TJSAMP_420));
  const auto [ours, turbo] = vexa_bench::MedianSecondsPerCallAlternating(
      [&] {
        // Scale 0 matches the zero-initialized value used for the first decode, so every timed
        // call decodes at full scale.
        image.scale = 0;
        JpegDecDecode(context, &stream, &image);
      },
      [&] { tjDecompressToYUV2(handle, jpeg.data(), jpeg.size(), planes.data(), width, 4, height, 0); });
  tjDestroy(handle);
  JpegDecRelease(context);
  return {name, width, height, jpeg.size(), ours, turbo};
}

}  // namespace

// An optional argument runs only the rows whose name contains it.
int main(int argc, char** argv) {
  // With no argument, only is empty. find("") returns 0, so every row runs.
  const std::string only = argc > 1 ? argv[1] : "";
  ImgLibInitStatic();
  std::vector<Row> rows;
  for (const char* name : {"desktop-1920x1080.png", "photo-1920x1080.png", "web-1920x1080.png",
                           "terminal-1280x1024.png"}) {
    const std::string ours = std::string("rastrum 800x480 q90 ") + name;
    const std::string turbo = std::string("libjpeg-turbo 4:2:0 q90 ") + name;
    // An image is loaded only if one of its two rows will run.
    if (ours.find(only) == std::string::npos && turbo.find(only) == std::string::npos) continue;
    const vexa_bench::BenchImage image = vexa_bench::LoadSharedImage(name);
    if (ours.find(only) != std::string::npos)
      rows.push_back(Measure(ours, EncodeOurs(vexa_bench::ScaledTo(image, 800, 480))));
    if (turbo.find(only) != std::string::npos) rows.push_back(Measure(turbo, EncodeTurbo(image)));
  }
  std::printf("Processor: %s\n", vexa_bench::CpuModel().c_str());
  std::printf("| stream | size | bytes | ours ms | libjpeg-turbo ms | ratio |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Row& r : rows)
    std::printf("| %s | %dx%d | %zu | %.3f | %.3f | %.2f |\n", r.name.c_str(), r.width, r.height, r.bytes,
                r.ours * 1e3, r.turbo * 1e3, r.turbo / r.ours);
  return 0;
}
